// The page of tcfreq-web. It holds no question, unit or range of its own: the server hands it the program's
// question table, and every check, drawing and figure comes back from the program through the server's API.
"use strict";

// How a builder thinks of the coil: the groups of the form, by the program's names of the answers.
const GROUPS = [
  ["The grid and the units", ["grid-size", "unit"]],
  ["The room", ["ceiling", "walls"]],
  ["The primary", ["primary-inner-height", "primary-inner-diameter", "primary-outer-diameter",
                   "primary-outer-height"]],
  ["The strike rail", ["rail-height", "rail-diameter"]],
  ["The secondary", ["secondary-base", "secondary-diameter", "secondary-length", "inductance"]],
  ["The terminals", ["coil", "terminal-height", "terminal-cord", "terminal-diameter", "terminal2-height",
                     "terminal2-cord", "terminal2-diameter"]],
  ["The top voltage", ["voltage"]],
];
const CHOICE_WORDS = {coil: {1: "bare", 2: "terminated"}};
const KINDS_DRAWN = ["strike-rail", "primary", "leads", "winding", "terminals"];
const CHECK_DELAY_MS = 250;
const POLL_MS = 300;

const state = {table: null, questions: {}, units: {}, limits: {}, checked: null, checkTimer: null,
               checkSerial: 0, job: null, solves: [], lastSolved: null, designJob: null};

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) made.setAttribute(k, v);
  for (const child of children) made.append(child);
  return made;
}

function svgElement(tag, attributes = {}) {
  const made = document.createElementNS("http://www.w3.org/2000/svg", tag);
  for (const [k, v] of Object.entries(attributes)) made.setAttribute(k, v);
  return made;
}

async function api(method, path, body) {
  const options = {method, headers: {}};
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  const payload = await response.json().catch(() => ({error: `HTTP ${response.status}`}));
  if (!response.ok) {
    const error = new Error(payload.error || `HTTP ${response.status}`);
    error.payload = payload;
    throw error;
  }
  return payload;
}

// --- the form ---

function unitText(q) {
  return q.unit ? ` (${q.unit})` : "";
}

function buildForm() {
  const form = $("answers");
  form.replaceChildren();
  const placed = new Set();
  const groups = GROUPS.map(([title, names]) => [title, names.filter((n) => n in state.questions)]);
  // A question the groups do not name still gets a field, in a group of its own.
  const rest = state.table.questions.map((q) => q.name).filter((n) => !GROUPS.some(([, ns]) => ns.includes(n)));
  if (rest.length) groups.push(["Other answers", rest]);
  for (const [title, names] of groups) {
    if (!names.length) continue;
    const set = element("fieldset", {"data-group": title});
    set.append(element("legend", {}, title));
    for (const name of names) {
      set.append(fieldOf(state.questions[name]));
      placed.add(name);
    }
    form.append(set);
  }
}

function fieldOf(q) {
  const box = element("div", {class: "field", id: `field-${q.name}`});
  if (q.terminated_only) box.dataset.terminatedOnly = "true";
  const id = `answer-${q.name}`;
  const label = element("label", {for: id});
  label.append(element("span", {class: "number"}, `${q.number}.`), q.name, element("span", {class: "unit"},
               unitText(q)));
  let input;
  if (q.name === "unit" || (q.whole && q.low !== null && q.high !== null && q.high - q.low < 10)) {
    input = element("select", {id, name: q.name});
    for (let v = q.low; v <= q.high; v++) {
      const words = q.name === "unit" ? (state.units[v] || {}).name : (CHOICE_WORDS[q.name] || {})[v];
      input.append(element("option", {value: String(v)}, words ? `${v}: ${words}` : String(v)));
    }
  } else {
    input = element("input", {id, name: q.name, inputmode: "decimal", type: "text", spellcheck: "false"});
  }
  input.value = String(q.default);
  input.addEventListener("input", answersChanged);
  input.addEventListener("change", answersChanged);
  box.append(label, input, element("span", {class: "about"}, `accepts ${q.accepted}`));
  return box;
}

function setValues(values) {
  for (const [name, value] of Object.entries(values)) {
    const input = $("answers").elements[name];
    if (input) input.value = String(value);
  }
  answersChanged();
}

function isBare() {
  const coil = $("answers").elements["coil"];
  return coil && coil.value === "1";
}

function currentAnswers() {
  const answers = {};
  const bare = isBare();
  for (const q of state.table.questions) {
    if (bare && q.terminated_only) continue;
    const input = $("answers").elements[q.name];
    answers[q.name] = input.value.trim();
  }
  return answers;
}

function answersChanged() {
  const bare = isBare();
  for (const q of state.table.questions) {
    if (q.terminated_only) $(`field-${q.name}`).hidden = bare;
  }
  clearTimeout(state.checkTimer);
  state.checkTimer = setTimeout(checkAnswers, CHECK_DELAY_MS);
}

function clearRefusals() {
  for (const box of document.querySelectorAll(".field.refused")) {
    box.classList.remove("refused");
    box.querySelector(".refusal")?.remove();
  }
  $("general-refusal").hidden = true;
}

function markRefusal(field, message) {
  const box = field && $(`field-${field}`);
  if (box) {
    box.classList.add("refused");
    box.append(element("span", {class: "refusal", role: "alert"}, message));
  } else {
    $("general-refusal").textContent = message;
    $("general-refusal").hidden = false;
  }
}

async function checkAnswers() {
  const serial = ++state.checkSerial;
  let found;
  try {
    found = await api("POST", "/api/check", {answers: currentAnswers()});
  } catch (e) {
    found = {ok: false, field: e.payload?.field, message: e.message, notes: []};
  }
  if (serial !== state.checkSerial) return;  // a later edit is being checked
  clearRefusals();
  $("notes").replaceChildren(...(found.notes || []).map((n) => element("li", {}, n)));
  state.checked = found.ok ? found : null;
  $("solve").disabled = !found.ok;
  $("sweep-run").disabled = $("target-run").disabled = !found.ok;
  if (!found.ok) {
    markRefusal(found.field, found.message);
    $("drawing").classList.add("stale");
    return;
  }
  for (const [name, read] of Object.entries(found.read_otherwise || {})) {
    markRefusal(name, `tcfreq reads this as ${read}`);
  }
  for (const q of found.questions) {
    const span = $(`field-${q.name}`)?.querySelector(".unit");
    if (span) span.textContent = unitText(q);
  }
  $("drawing").classList.remove("stale");
  drawLayout($("drawing"), found);
}

// --- the drawing ---

function niceStep(span) {
  if (!(span > 0)) return Infinity;  // no ruler rather than a loop without end
  const raw = span / 6;
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const m of [1, 2, 5, 10]) if (m * power >= raw) return m * power;
  return 10 * power;
}

function runsOf(cells) {
  // Cells of one row side by side become one rectangle: far fewer elements at fine grids.
  const runs = [];
  let run = null;
  for (const [x, y] of cells) {
    if (run && run.y === y && run.x + run.w === x) run.w += 1;
    else runs.push(run = {x, y, w: 1});
  }
  return runs;
}

// The half-plane of the room, cell by cell as the program painted it: x the column from the axis, y the row from
// the floor; each cell is a unit square centred on its grid point.
function drawLayout(svg, found) {
  const wall = found.cells.wall, ceiling = found.cells.ceiling, size = found.cell_size;
  const symbol = found.questions.find((q) => q.name === "walls").unit;
  const margin = Math.max(wall, ceiling) * 0.09;
  const font = Math.max(wall, ceiling) / 40;
  svg.replaceChildren();
  svg.setAttribute("viewBox", `${-margin} ${-margin * 0.4} ${wall + 1 + margin * 1.4} ${ceiling + 1 + margin * 1.4}`);
  svg.setAttribute("data-wall", wall);
  svg.setAttribute("data-ceiling", ceiling);
  const top = ceiling + 0.5;  // the picture's y of a row: top - row
  const cellsGroup = svgElement("g", {id: "cells"});
  const kinds = Object.assign({}, found.layout.conductors);
  for (const kind of KINDS_DRAWN.concat(Object.keys(kinds).filter((k) => !KINDS_DRAWN.includes(k)))) {
    const group = svgElement("g", {class: kind, "data-kind": kind});
    for (const r of runsOf(kinds[kind] || [])) {
      group.append(svgElement("rect", {x: r.x - 0.5, y: top - r.y - 0.5, width: r.w, height: 1,
                                       "data-x": r.x, "data-y": r.y, "data-w": r.w}));
    }
    cellsGroup.append(group);
  }
  const ring = svgElement("g", {class: "gauss-ring", "data-kind": "gauss_ring"});
  for (const r of runsOf(found.layout.gauss_ring || [])) {
    ring.append(svgElement("rect", {x: r.x - 0.5, y: top - r.y - 0.5, width: r.w, height: 1,
                                    "data-x": r.x, "data-y": r.y, "data-w": r.w}));
  }
  cellsGroup.append(ring);
  // The axis on the left, the wall on the right, the floor and the ceiling.
  svg.append(svgElement("rect", {class: "room", x: -0.5, y: -0.5, width: wall + 1, height: ceiling + 1}));
  svg.append(svgElement("line", {class: "axis", x1: 0, y1: -0.5, x2: 0, y2: ceiling + 0.5}));
  svg.append(cellsGroup);
  // Rulers in the answers' unit.
  const step = niceStep(Math.max(wall, ceiling) * size);
  for (let v = 0; v <= wall * size + 1e-9; v += step) {
    const x = v / size;
    svg.append(svgElement("line", {class: "tick", x1: x, y1: top, x2: x, y2: top + font * 0.6}));
    const label = svgElement("text", {x, y: top + font * 1.7, "text-anchor": "middle", "font-size": font});
    label.textContent = formatTick(v);
    svg.append(label);
  }
  for (let v = 0; v <= ceiling * size + 1e-9; v += step) {
    const y = top - v / size;
    svg.append(svgElement("line", {class: "tick", x1: -0.5 - font * 0.6, y1: y, x2: -0.5, y2: y}));
    const label = svgElement("text", {x: -0.5 - font * 0.8, y: y + font * 0.35, "text-anchor": "end",
                                      "font-size": font});
    label.textContent = formatTick(v);
    svg.append(label);
  }
  const caption = `Positions in ${symbol}; a cell is ${+size.toPrecision(4)} ${symbol} (${found.unit}), the room ` +
                  `${wall} x ${ceiling} cells, axis to wall by floor to ceiling.` +
                  (found.layout.cut && found.layout.cut.length ? ` Cut at the grid's edge: ${found.layout.cut.join(", ")}.` : "");
  if (svg.id === "drawing") $("drawing-caption").textContent = caption;
}

function formatTick(v) {
  return String(+v.toPrecision(6));
}

// --- solves ---

function kitFigures() {
  const kit = {};
  for (const input of document.querySelectorAll("#kit input")) {
    if (input.value.trim()) kit[input.name.replace(/^kit-/, "")] = input.value.trim();
  }
  return kit;
}

async function solve() {
  if (state.job) return;
  const answers = currentAnswers();
  const kind = $("kind").value;
  $("progress").textContent = "sending…";
  let job;
  try {
    job = await api("POST", "/api/jobs", {answers, kind, kit: kitFigures()});
  } catch (e) {
    $("progress").textContent = "";
    markRefusal(e.payload?.field, e.message);
    return;
  }
  state.job = {id: job.id, answers, kind};
  $("solve").disabled = true;
  $("stop").disabled = false;
  poll();
}

async function poll() {
  const job = state.job;
  if (!job) return;
  let found;
  try {
    found = await api("GET", `/api/jobs/${job.id}`);
  } catch (e) {
    $("progress").textContent = e.message;
    endJob();
    return;
  }
  $("progress").textContent = progressText(found);
  if (found.state === "queued" || found.state === "running") {
    setTimeout(poll, POLL_MS);
    return;
  }
  endJob();
  if (found.state === "done") {
    showResult(found);
    addSolve(job, found);
  }
}

function progressText(found) {
  if (found.state === "queued") return `waiting: place ${found.place} in the queue`;
  if (found.state === "running") {
    const parts = [`running ${found.seconds.toFixed(1)} s`];
    if (found.passes) parts.push(`${found.passes} passes`);
    if (found.to_go) parts.push(found.to_go.replace(/^About/, "about"));
    return parts.join(", ");
  }
  if (found.state === "done") return `done in ${found.seconds.toFixed(1)} s`;
  return `${found.state}: ${found.message}`;
}

function endJob() {
  state.job = null;
  $("stop").disabled = true;
  $("solve").disabled = !state.checked;
}

async function stop() {
  if (!state.job) return;
  try {
    await api("POST", `/api/jobs/${state.job.id}/stop`, {});
  } catch (e) {
    $("progress").textContent = e.message;
  }
}

function showResult(found) {
  const r = found.result;
  $("results").hidden = false;
  $("result-C").textContent = String(r.C_pF);
  $("result-F").textContent = String(r.F_Hz);
  const rows = $("mode-rows");
  rows.replaceChildren();
  if (r.modes) {
    (r.modes.F_Hz || []).forEach((f, i) => rows.append(element("tr", {}, element("th", {}, `F${i + 1}`),
                                                       element("td", {id: `result-F${i + 1}`}, `${f} Hz`))));
    if (r.C_eff_pF !== undefined) rows.append(element("tr", {}, element("th", {}, "C_eff"),
                                                    element("td", {id: "result-C_eff"}, `${r.C_eff_pF} pF`)));
  }
  const kit = $("kit-results");
  kit.replaceChildren();
  if (r.kit) kit.append(element("h3", {}, "The builder's kit"), element("div", {class: "scroll"}, tableOf(r.kit)));
  if (r.circuit) kit.append(element("h3", {}, "The coil in its circuit"),
                            element("div", {class: "scroll"}, tableOf(r.circuit)));
  if (r.breakout && r.breakout.length) {
    kit.append(element("h3", {}, "Breakout"), element("div", {class: "scroll"}, tableOf(r.breakout)));
  }
  const pictures = $("pictures");
  pictures.replaceChildren();
  for (const name of r.pictures || []) {
    pictures.append(element("img", {src: `/api/jobs/${found.id}/${name}.png`, alt: `${name} picture`,
                                    loading: "lazy"}));
  }
  for (const note of r.notes || []) pictures.append(element("p", {class: "caption"}, note));
}

// Any figures the program wrote, nested as they are: a table of names and values.
function tableOf(value) {
  if (value === null || typeof value !== "object") return document.createTextNode(String(value));
  const table = element("table", {class: "list"});
  if (Array.isArray(value)) {
    if (value.length && value.every((v) => v && typeof v === "object" && !Array.isArray(v))) {
      const keys = [...new Set(value.flatMap((v) => Object.keys(v)))];
      table.append(element("tr", {}, ...keys.map((k) => element("th", {}, k))));
      for (const v of value) table.append(element("tr", {}, ...keys.map((k) => element("td", {}, tableOf(v[k])))));
      return table;
    }
    return document.createTextNode(value.map((v) => (typeof v === "object" ? JSON.stringify(v) : v)).join(", "));
  }
  for (const [k, v] of Object.entries(value)) table.append(element("tr", {}, element("th", {}, k),
                                                                    element("td", {}, tableOf(v))));
  return table;
}

function changesText(answers, before) {
  if (!before) return "first solve";
  const changed = Object.keys(answers).filter((n) => String(answers[n]) !== String(before[n]));
  const gone = Object.keys(before).filter((n) => !(n in answers));
  const words = changed.map((n) => `${n} ${before[n] ?? "-"} → ${answers[n]}`).concat(gone.map((n) => `no ${n}`));
  return words.length ? words.join("; ") : "nothing";
}

function addSolve(job, found) {
  const r = found.result;
  const number = state.solves.length + 1;
  const entry = {number, job, found};
  state.solves.push(entry);
  const f1 = r.modes && r.modes.F_Hz ? r.modes.F_Hz[0] : "";
  const open = element("button", {type: "button"}, "open");
  open.addEventListener("click", () => {
    setValues(job.answers);
    showResult(found);
  });
  const row = element("tr", {"data-job": found.id},
    element("td", {}, String(number)), element("td", {}, `${job.kind}, grid ${job.answers["grid-size"]}`),
    element("td", {}, changesText(job.answers, state.lastSolved)), element("td", {}, String(r.C_pF)),
    element("td", {}, String(r.F_Hz)), element("td", {}, String(f1)), element("td", {}, open));
  $("solves").querySelector("tbody").append(row);
  state.lastSolved = job.answers;
}

// --- design ---

async function design(kind) {
  if (state.designJob) return;
  const asked = kind === "sweep"
    ? {name: $("sweep-name").value, from: $("sweep-from").value, to: $("sweep-to").value, step: $("sweep-step").value}
    : {name: $("target-name").value, frequency: $("target-frequency").value, low: $("target-low").value,
       high: $("target-high").value};
  $("design-progress").textContent = "sending…";
  try {
    const job = await api("POST", "/api/jobs", {answers: currentAnswers(), kind, [kind]: asked});
    state.designJob = job.id;
    pollDesign();
  } catch (e) {
    $("design-progress").textContent = e.message;
  }
}

async function pollDesign() {
  const id = state.designJob;
  let found;
  try {
    found = await api("GET", `/api/jobs/${id}`);
  } catch (e) {
    $("design-progress").textContent = e.message;
    state.designJob = null;
    return;
  }
  $("design-progress").textContent = progressText(found) + (found.lines.length ? ` — ${found.lines.at(-1)}` : "");
  if (found.state === "queued" || found.state === "running") {
    setTimeout(pollDesign, POLL_MS);
    return;
  }
  state.designJob = null;
  const box = $("design-results");
  box.replaceChildren();
  if (found.state !== "done") return;
  const r = found.result;
  box.append(element("pre", {}, r.lines.join("\n")));
  if (r.table) {
    const table = element("table", {class: "list"});
    r.table.forEach((row, i) => table.append(element("tr", {}, ...row.map((c) => element(i ? "td" : "th", {}, c)))));
    box.append(element("div", {class: "scroll"}, table));
  }
  for (const name of r.pictures) box.append(element("img", {src: `/api/jobs/${id}/${name}.png`, alt: name}));
}

// --- input.txt ---

async function loadText(text) {
  try {
    const found = await api("POST", "/api/input", {text});
    setValues(found.answers);
  } catch (e) {
    clearRefusals();
    markRefusal(null, e.message);
  }
}

async function download() {
  if (!state.checked) return;
  const blob = new Blob([state.checked.input], {type: "text/plain"});
  const link = element("a", {href: URL.createObjectURL(blob), download: "input.txt"});
  document.body.append(link);
  link.click();
  link.remove();
}

async function saveIntoFolder() {
  try {
    const saved = await api("POST", "/api/folder", {answers: currentAnswers()});
    $("progress").textContent = `saved ${saved.saved}`;
  } catch (e) {
    markRefusal(e.payload?.field, e.message);
  }
}

// --- start ---

async function start() {
  const table = await api("GET", "/api/questions");
  state.table = table;
  state.units = table.units;
  state.limits = table.limits;
  for (const q of table.questions) state.questions[q.name] = q;
  $("version").textContent = `tcfreq ${table.version}`;
  buildForm();
  const varied = table.questions.filter((q) => !["grid-size", "unit", "coil"].includes(q.name));
  for (const select of [$("sweep-name"), $("target-name")]) {
    for (const q of varied) select.append(element("option", {value: q.name}, q.name));
  }
  $("limits").textContent = `This server solves grid sizes up to ${table.limits.grid_limit}, ` +
    `${table.limits.at_once} at a time, each for at most ${table.limits.seconds} s.`;
  $("save-folder").hidden = !table.folder;
  $("solve").addEventListener("click", solve);
  $("stop").addEventListener("click", stop);
  $("load-example").addEventListener("click", () =>
    setValues(Object.fromEntries(table.questions.map((q) => [q.name, q.default]))));
  $("upload").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) await loadText(await file.text());
    event.target.value = "";
  });
  $("paste-open").addEventListener("click", () => $("paste-dialog").showModal());
  $("paste-load").addEventListener("click", () => loadText($("paste-text").value));
  $("download").addEventListener("click", download);
  $("save-folder").addEventListener("click", saveIntoFolder);
  $("sweep-run").addEventListener("click", () => design("sweep"));
  $("target-run").addEventListener("click", () => design("target"));
  if (table.folder_answers) setValues(table.folder_answers);
  else answersChanged();
}

start().catch((e) => {
  $("general-refusal").textContent = `the page could not start: ${e.message}`;
  $("general-refusal").hidden = false;
});
