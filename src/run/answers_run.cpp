#include "run/solve_steps.h"

#include "report/answers_file.h"
#include "report/layout_json.h"
#include "run/options.h"

void WriteAnswers(const RunDescription& run, const Arrangement& agreed) {
    const Room room = PaintRoom(agreed.cells, LayOutRoom(agreed.cells));
    AnswersFile file;
    file.version = ProgramVersion();
    file.fromFile = agreed.fromFile;
    file.answers = agreed.answers;
    file.origins = agreed.origins;
    file.cells = agreed.cells;
    file.columns = room.grid.xsize;
    file.rows = room.grid.ysize;
    file.layout = LayoutObject(room.layout, room.grid, agreed.cells, "  ");
    WriteAnswersFile(run.file, file);
}
