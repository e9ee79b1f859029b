#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/threads.h"
#include "report/run_folder.h"
#include "report/table_text.h"

// Threads that turn the rows of the tables into text, started once for a run and kept, asleep between tables.
// The rows of a table are independent, and formatting them is most of a table's cost. They are taken in blocks of
// a few rows by the helpers and by the thread that writes the table, and handed to the file in order; the text
// held at any moment is a few blocks. With no helper at all the thread that writes formats every row itself, and
// the bytes are the same.
class RowFormatters {
public:
    // Starts up to `helpers` threads, as many as `start` grants.
    explicit RowFormatters(unsigned helpers, const ThreadStarter& start = StartSystemThread);
    ~RowFormatters();
    RowFormatters(const RowFormatters&) = delete;
    RowFormatters& operator=(const RowFormatters&) = delete;

    // formatRow(row, line) appends line `row` of a table (0 first, its newline included) to `line`.
    using FormatRow = std::function<void(int, TableLine&)>;
    // Lines 0 .. rows-1 into `out`, in order. A row that cannot be formatted (its memory ran out), on whichever
    // thread, ends the table: every helper leaves it before the exception reaches the caller.
    void WriteRows(FileOut& out, int rows, const FormatRow& formatRow);

private:
    struct Slot {
        TableLine text;
        int block = -1;  // the block it holds once formatted
    };

    void Help();
    // Claims the next block to format, if there is one and its slot is free: its number, or -1.
    int Claim();
    // Formats a claimed block without the lock, into `text`, and puts it in its slot, swapping the buffers.
    void Format(std::unique_lock<std::mutex>& lock, int block, TableLine& text);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable work_;   // helpers wait here for a table and for free slots
    std::condition_variable ready_;  // the writer waits here for formatted blocks and for the helpers to leave
    std::vector<Slot> ring_;
    bool quit_ = false;
    // The table in hand.
    int generation_ = 0;
    const FormatRow* formatRow_ = nullptr;
    int rows_ = 0;
    int blocks_ = 0;
    int next_ = 0;      // the next block to claim
    int written_ = 0;   // blocks handed to the file
    int working_ = 0;   // helpers that have not left the table
    std::exception_ptr failure_;  // what a helper met formatting the table in hand
};
