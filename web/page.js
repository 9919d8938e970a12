// The page around HUEWARP: a disk in memory that files are dropped on, pictures of today made
// into sources by huewarp-prepare in the page, the program on a canvas, the results listed with
// their PNGs (made by huewarp-export in the page), downloads.
'use strict';

// Everything the page needs is fetched once, when it loads: after that it works offline.
const assets = {huewarp: null, exporter: null, preparer: null, egaPlt: null};

// The page's disk: name -> {data, written (by the program), downloaded}. While the program
// runs, its file system is the disk and this is brought up to date at every key it waits for.
const disk = new Map();
const WorkDir = '/work';
const SourceExtension = /\.(gif|\d+)$/i;

// What tests and the status line read: a run's state, the keys it waited for, its end.
const state = {
  running: false,
  waitingForKey: false,
  keyWaits: 0,
  exitStatus: null,
  runs: 0,
  bells: 0,
  tones: 0,
  exports: 0,
  prepared: 0,    // preparations finished, whatever came of them
  downloads: 0,
  lastKeyAt: 0,   // performance.now() of the last key the program took
  lastWaitAt: 0,  // and of its last wait for a key
};
window.huewarp = state;

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d');
let program = null;  // the running program's module
let image = null;    // the canvas's pixels

// ---------------------------------------------------------------- messages and status

function log(line) {
  $('log').textContent += line + '\n';
}

function setStatus(text) {
  $('status').textContent = text;
}

// ---------------------------------------------------------------- the screen

// The canvas at the largest whole multiple of 640x480 that fits (at least one), always 4:3:
// every mode is shown on it the way a PC's monitor showed it.
function fitCanvas() {
  const beside = window.innerWidth >= 1100 ? 420 : 0;  // the files and results column
  const width = window.innerWidth - beside - 56;
  const height = window.innerHeight - 150;
  const scale = Math.max(1, Math.floor(Math.min(width / 640, height / 480)));
  canvas.style.width = 640 * scale + 'px';
  canvas.style.height = 480 * scale + 'px';
}

function present(rgb, width, height) {
  if (canvas.width !== width || canvas.height !== height || !image) {
    canvas.width = width;
    canvas.height = height;
    image = context.createImageData(width, height);
  }
  const rgba = image.data;
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    rgba[j] = rgb[i];
    rgba[j + 1] = rgb[i + 1];
    rgba[j + 2] = rgb[i + 2];
    rgba[j + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

// ---------------------------------------------------------------- sound

// Browsers keep a page silent until the person has pressed a key or clicked; until then (or
// without sound at all) a beep is seen: the frame round the screen flashes.
let audio = null;

function wakeAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  if (!audio) audio = new Context();
  if (audio.state === 'suspended') audio.resume().catch(() => {});
}

function beep() {
  if (audio && audio.state === 'running') {
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.value = 0.08;
    tone.connect(level).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.2);
    state.tones++;
    return;
  }
  state.bells++;
  $('frame').classList.add('bell');
  setTimeout(() => $('frame').classList.remove('bell'), 100);
}

// ---------------------------------------------------------------- waiting and keys

// A wait of the program resolves after its time, or at once when a key arrives. A wait of no
// time is a message to the page itself (not a timer, which browsers stretch to 4 ms).
let pendingWait = null;
const turnChannel = new MessageChannel();
turnChannel.port1.onmessage = () => endWait();

function endWait() {
  const wait = pendingWait;
  pendingWait = null;
  if (wait) {
    clearTimeout(wait.timer);
    wait.resolve();
  }
}

function wait(milliseconds) {
  return new Promise((resolve) => {
    pendingWait = {resolve, timer: 0};
    if (milliseconds <= 0) {
      turnChannel.port2.postMessage(0);
    } else {
      pendingWait.timer = setTimeout(endWait, milliseconds);
    }
  });
}

function waitingForKey(waiting) {
  state.waitingForKey = waiting;
  if (waiting) {
    state.lastWaitAt = performance.now();
    state.keyWaits++;
    syncDisk();
  }
}

// The key straight to the program's export: ccall would take the program's wait, under way, for
// an answer of its own to wait for.
function sendKey(key, modifiers) {
  const size = program.lengthBytesUTF8(key) + 1;
  const text = program._malloc(size);
  program.stringToUTF8(key, text, size);
  const taken = program._huewarp_page_key(text, modifiers);
  program._free(text);
  return taken !== 0;
}

canvas.addEventListener('keydown', (event) => {
  wakeAudio();
  if (!program || event.isComposing) return;
  const modifiers = (event.ctrlKey ? 1 : 0) | (event.shiftKey ? 2 : 0) |
      (event.altKey || event.metaKey ? 4 : 0);
  if (sendKey(event.key, modifiers)) {
    state.lastKeyAt = performance.now();
    event.preventDefault();
    endWait();
  }
});
canvas.addEventListener('pointerdown', () => {
  wakeAudio();
  canvas.focus();
});

// ---------------------------------------------------------------- the disk

function put(name, data, written) {
  const old = disk.get(name);
  if (old && old.data.length === data.length && old.data.every((b, i) => b === data[i])) return;
  disk.set(name, {data, written, downloaded: false});
}

// A name as it can stand in the page's folder: no folders, nothing hidden.
function usableName(name) {
  return name.length > 0 && !name.includes('/') && !name.startsWith('.') && name !== '..';
}

// Pictures the program does not read itself (PNG, JPEG, WebP...) go to the preparation.
function forPreparing(file) {
  return file.type.startsWith('image/') && !SourceExtension.test(file.name);
}

async function addFiles(files) {
  for (const file of files) {
    if (!usableName(file.name)) {
      log(`page: ${file.name}: not a name the program can open; skipped`);
      continue;
    }
    if (forPreparing(file)) {
      choosePicture(file);
      log(`page: ${file.name} is a picture to prepare: choose what to make of it and press ` +
          'Prepare');
      continue;
    }
    const data = new Uint8Array(await file.arrayBuffer());
    put(file.name, data, false);
    if (program) program.FS.writeFile(`${WorkDir}/${file.name}`, data);
    if (!SourceExtension.test(file.name) && !/\.plt$/i.test(file.name) &&
        !/^(ega|xga|vga)pal16\./i.test(file.name)) {
      log(`page: ${file.name} added; the program reads GIF87a files and captures with their ` +
          'palette files');
    }
  }
  showDisk();
}

function removeFile(name) {
  disk.delete(name);
  if (program) {
    try {
      program.FS.unlink(`${WorkDir}/${name}`);
    } catch (e) {
      // Already gone from the program's folder.
    }
  }
  showDisk();
  showResults();
}

// The program's folder, read back into the page's disk.
function syncDisk() {
  if (!program) return;
  const names = program.FS.readdir(WorkDir).filter((n) => n !== '.' && n !== '..');
  const present = new Set();
  for (const name of names) {
    // A hidden file is one the program is still writing (it renames it when whole).
    if (!usableName(name)) continue;
    const path = `${WorkDir}/${name}`;
    if (!program.FS.isFile(program.FS.stat(path).mode)) continue;
    present.add(name);
    put(name, program.FS.readFile(path), true);
  }
  for (const name of [...disk.keys()]) {
    if (!present.has(name)) disk.delete(name);
  }
  showDisk();
  showResults();
}

function showDisk() {
  const list = $('disk');
  list.replaceChildren();
  for (const [name, file] of [...disk].sort()) {
    if (isResult(name)) continue;
    const item = document.createElement('li');
    item.textContent = `${name} (${file.data.length.toLocaleString('en')} bytes)`;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
    remove.setAttribute('aria-label', `Remove ${name}`);
    remove.addEventListener('click', () => removeFile(name));
    item.append(remove);
    list.append(item);
  }
}

// ---------------------------------------------------------------- results

// A result: a saved picture (NAME.BLD and NAME.PLT), the last rendering (MVGASCRN.RAW and
// MVGASCRN.PLT), and the PNG the page made of each.
function pictureKind(name) {
  if (/\.bld$/i.test(name)) return 'bld';
  if (/^mvgascrn\.raw$/i.test(name)) return 'raw';
  return null;
}

function paletteOf(name) {
  const dot = name.lastIndexOf('.');
  const base = name.slice(0, dot);
  for (const candidate of disk.keys()) {
    if (candidate.toUpperCase() === (base + '.PLT').toUpperCase()) return candidate;
  }
  return null;
}

function pngNameOf(name) {
  return name.slice(0, name.lastIndexOf('.')).toLowerCase() + '.png';
}

function isResult(name) {
  const file = disk.get(name);
  if (!file || !file.written) return false;
  if (pictureKind(name)) return true;
  if (!/\.plt$/i.test(name)) return false;
  const base = name.slice(0, name.lastIndexOf('.')).toUpperCase();
  return [...disk.keys()].some((other) => pictureKind(other) &&
      other.slice(0, other.lastIndexOf('.')).toUpperCase() === base);
}

// The PNGs: made by huewarp-export, one at a time, whenever a picture or its palette changed.
// picture name -> {png (its name), picture and palette (the bytes it is made from), data}
const pngs = new Map();
let exportQueue = Promise.resolve();

function exportPicture(name) {
  const picture = disk.get(name);
  const paletteName = paletteOf(name);
  const palette = paletteName && disk.get(paletteName);
  if (!picture || !palette) return;
  const made = pngs.get(name);
  if (made && made.picture === picture.data && made.palette === palette.data) return;
  const job = {picture: picture.data, palette: palette.data, png: pngNameOf(name), data: null,
               downloaded: false};
  pngs.set(name, job);
  exportQueue = exportQueue.then(async () => {
    const args = pictureKind(name) === 'raw' ? ['--raw', name] : [name];
    args.push('--aspect', '-o', job.png);
    const exporter = await createExport({
      wasmBinary: assets.exporter,
      print: log,
      printErr: log,
      quit: (status, toThrow) => { throw toThrow; },
    });
    exporter.FS.mkdir(WorkDir);
    exporter.FS.chdir(WorkDir);
    exporter.FS.writeFile(name, job.picture);
    exporter.FS.writeFile(paletteName, job.palette);
    const status = exporter.callMain(args);
    if (status !== 0) {
      log(`page: huewarp-export ${args.join(' ')} ended with status ${status}`);
      return;
    }
    job.data = exporter.FS.readFile(job.png);
    state.exports++;
    showResults();
  }).catch((e) => log(`page: the PNG of ${name} could not be made: ${e}`));
}

// The results as they are now: {name, data, entry (what keeps its downloaded mark)}. A PNG is
// one while it shows its picture as the picture is now.
function results() {
  const list = [];
  for (const name of [...disk.keys()].filter(isResult)) {
    const file = disk.get(name);
    list.push({name, data: file.data, entry: file});
    const png = pngs.get(name);
    const palette = disk.get(paletteOf(name) || '');
    if (png && png.data && png.picture === file.data && palette && png.palette === palette.data) {
      list.push({name: png.png, data: png.data, entry: png});
    }
  }
  return list.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

function showResults() {
  for (const name of disk.keys()) if (isResult(name) && pictureKind(name)) exportPicture(name);
  const shown = results();
  const list = $('result-list');
  list.replaceChildren();
  for (const result of shown) {
    const {name, data} = result;
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `Download ${name}`;
    button.addEventListener('click', () => download(name, data, [result]));
    item.append(button, ` ${data.length.toLocaleString('en')} bytes`);
    if (/\.png$/i.test(name)) {
      const picture = document.createElement('img');
      picture.alt = `${name}, the picture as it looked on screen`;
      picture.src = URL.createObjectURL(new Blob([data], {type: 'image/png'}));
      picture.onload = () => URL.revokeObjectURL(picture.src);
      item.append(picture);
    }
    list.append(item);
  }
  $('no-results').hidden = shown.length > 0;
  $('download-all').hidden = shown.length === 0;
}

// Downloads one after another: a browser drops some of those started in the same moment.
// saves: the results the download holds, marked as kept unless they changed meanwhile.
let downloadQueue = Promise.resolve();

function download(name, data, saves) {
  downloadQueue = downloadQueue.then(() => new Promise((resolve) => {
    const url = URL.createObjectURL(new Blob([data], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    for (const saved of saves) {
      if (saved.entry.data === saved.data) saved.entry.downloaded = true;
    }
    state.downloads++;
    // The address stays a while for a slow save dialog; the next download waits a moment.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    setTimeout(resolve, 250);
  }));
}

$('download-all').addEventListener('click', () => {
  const saves = results();
  download('huewarp-results.zip', makeZip(saves), saves);
});

window.addEventListener('beforeunload', (event) => {
  if (results().some((result) => !result.entry.downloaded)) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// ---------------------------------------------------------------- preparing a picture

// A picture of today made into a source: the browser decodes it (any kind it shows, upright, in
// sRGB) and hands its RGBA pixels to huewarp-prepare built for the page, which takes the form's
// fields as its command line and writes its files beside the page's own, under the names the
// command would choose there (a capture's next free number). They land on the page's disk.
let pictureToPrepare = null;
let prepareQueue = Promise.resolve();

function choosePicture(file) {
  pictureToPrepare = file;
  $('prepare-name').textContent = `${file.name} (${file.size.toLocaleString('en')} bytes)`;
  $('prepare-button').disabled = false;
}

function setPrepareStatus(text) {
  $('prepare-status').textContent = text;
}

// The form as huewarp-prepare's command line; the picture's own name last (it names a GIF).
function prepareArguments(name) {
  const kind = $('prepare-kind').value;
  const args = ['--as', kind, '--fit', $('prepare-fit').value,
                '--colours', $('prepare-colours').value, '--dither', $('prepare-dither').value];
  if (kind === 'gif') args.push('--size', `${$('prepare-width').value}x${$('prepare-height').value}`);
  return [...args, '--', name];
}

// The pixels of a decoded picture, RGBA, top row first. A canvas holds them premultiplied, so
// partly transparent pixels come back rounded; opaque ones come back as decoded.
function pixelsOf(bitmap) {
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
}

async function prepareNow(file, args) {
  setPrepareStatus(`Preparing ${file.name}…`);
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, {imageOrientation: 'from-image',
                                            premultiplyAlpha: 'none'});
  } catch (e) {
    log(`page: ${file.name}: this browser cannot show it as a picture`);
    setPrepareStatus(`${file.name} is no picture this browser shows.`);
    state.prepared++;
    return;
  }
  const said = [];
  const preparer = await createPrepare({
    wasmBinary: assets.preparer,
    print: (line) => { said.push(line); log(line); },
    printErr: (line) => { said.push(line); log(line); },
    quit: (status, toThrow) => { throw toThrow; },
  });
  preparer.FS.mkdir(WorkDir);
  preparer.FS.chdir(WorkDir);
  const room = preparer._huewarp_prepare_picture(bitmap.width, bitmap.height);
  if (room) preparer.HEAPU8.set(pixelsOf(bitmap), room);
  bitmap.close();
  // From here on nothing waits, so the program writes nothing meanwhile: the names are chosen
  // beside the page's files as they are now. Only their names matter to the choice.
  syncDisk();
  for (const name of disk.keys()) preparer.FS.writeFile(name, new Uint8Array(0));
  const status = preparer.callMain(args);
  const made = [];
  if (status === 0) {
    for (const name of preparer.FS.readdir(WorkDir)) {
      if (name.startsWith('.') || disk.has(name)) continue;
      const data = preparer.FS.readFile(name);
      put(name, data, false);
      if (program) program.FS.writeFile(`${WorkDir}/${name}`, data);
      made.push(name);
    }
  }
  state.prepared++;
  showDisk();
  setPrepareStatus(status === 0 ? `Made ${made.sort().join(' and ')}: the program's picker offers ` +
                                      'it.'
                                : said[said.length - 1] || `huewarp-prepare ended with ${status}`);
}

function prepare(file) {
  const args = prepareArguments(file.name);
  prepareQueue = prepareQueue.then(() => prepareNow(file, args)).catch((e) => {
    log(`page: ${file.name} could not be prepared: ${e}`);
    setPrepareStatus(`${file.name} could not be prepared.`);
    state.prepared++;
  });
}

$('prepare-form').addEventListener('submit', (event) => {
  event.preventDefault();
  if (pictureToPrepare) prepare(pictureToPrepare);
});
$('prepare-picture').addEventListener('change', (event) => {
  if (event.target.files.length > 0) choosePicture(event.target.files[0]);
  event.target.value = '';
});
// A capture's size is its own: the GIF's size is asked only for a GIF.
const showGifSize = () => { $('prepare-size').disabled = $('prepare-kind').value !== 'gif'; };
$('prepare-kind').addEventListener('change', showGifSize);
showGifSize();

// ---------------------------------------------------------------- running the program

async function run() {
  state.running = true;
  state.exitStatus = null;
  state.runs++;
  $('restart').hidden = true;
  setStatus('Running: click the screen (or Tab to it) and type.');
  const args = $('paced').checked ? [] : ['--no-delay'];
  const module = await createHuewarp({
    wasmBinary: assets.huewarp,
    huewarpPage: {present, wait, beep, waitingForKey},
    print: log,
    printErr: log,
    quit: (status, toThrow) => { throw toThrow; },
    onExit: (status) => ended(status),
  });
  module.FS.mkdir(WorkDir);
  module.FS.chdir(WorkDir);
  for (const [name, file] of disk) module.FS.writeFile(name, file.data);
  program = module;
  canvas.focus();
  module.callMain(args);
}

function ended(status) {
  syncDisk();
  program = null;
  endWait();
  state.running = false;
  state.waitingForKey = false;
  state.exitStatus = status;
  setStatus(`HUEWARP ended (exit status ${status}). Your files stay here until the page is ` +
            'closed.');
  $('restart').hidden = false;
}

$('restart').addEventListener('click', () => run());

// exit() ends the program by throwing emscripten's ExitStatus; once the program has waited
// (Asyncify), it is thrown from the wait's end, where nothing but the page can catch it.
// The status itself has reached ended() by then.
const isExit = (error) => error && error.name === 'ExitStatus';
window.addEventListener('error', (event) => {
  if (isExit(event.error)) event.preventDefault();
});
window.addEventListener('unhandledrejection', (event) => {
  if (isExit(event.reason)) event.preventDefault();
});

// ---------------------------------------------------------------- dropping and choosing

// A picture dropped on the preparation's own area is the picture to prepare; anything dropped
// elsewhere goes to the disk (or, if it is a picture the program does not read, to the
// preparation).
const drop = $('drop');
const prepareDrop = $('prepare-drop');
document.body.addEventListener('dragover', (event) => {
  event.preventDefault();
  const onPrepare = prepareDrop.contains(event.target);
  prepareDrop.classList.toggle('over', onPrepare);
  drop.classList.toggle('over', !onPrepare);
});
document.body.addEventListener('dragleave', () => {
  drop.classList.remove('over');
  prepareDrop.classList.remove('over');
});
document.body.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  prepareDrop.classList.remove('over');
  const files = [...event.dataTransfer.files];
  if (prepareDrop.contains(event.target) && files.length > 0) {
    choosePicture(files[0]);
  } else {
    addFiles(files);
  }
});
$('choose').addEventListener('change', (event) => {
  addFiles([...event.target.files]);
  event.target.value = '';
});

// ---------------------------------------------------------------- start

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function start() {
  fitCanvas();
  window.addEventListener('resize', fitCanvas);
  try {
    [assets.huewarp, assets.exporter, assets.preparer, assets.egaPlt] = await Promise.all(
        [fetchBytes('huewarp.wasm'), fetchBytes('huewarp-export.wasm'),
         fetchBytes('huewarp-prepare.wasm'), fetchBytes('EGA.PLT')]);
  } catch (e) {
    setStatus(`The page could not load its parts (${e.message}); serve the folder over HTTP.`);
    return;
  }
  disk.set('EGA.PLT', {data: assets.egaPlt, written: false, downloaded: true});
  showDisk();
  run();
}

start();
