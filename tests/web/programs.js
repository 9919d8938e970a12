// Runs the page's builds of the programs under node (their file system in memory) and the
// native builds in a folder, so that tests can hold the two side by side.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const top = path.resolve(__dirname, '../..');
const webDir = process.env.HUEWARP_WEB_DIR || path.join(top, 'build/web');
const nativeDir = process.env.HUEWARP_NATIVE_DIR || path.join(top, 'build/release');

const native = {
  huewarp: path.join(nativeDir, 'huewarp'),
  exporter: path.join(nativeDir, 'tools/huewarp-export'),
  samples: path.join(nativeDir, 'tools/huewarp-samples'),
  prepare: path.join(nativeDir, 'tools/huewarp-prepare'),
};

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Every regular file of a folder: name -> bytes.
function readFolder(dir) {
  const files = new Map();
  for (const name of fs.readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (fs.statSync(full).isFile()) files.set(name, fs.readFileSync(full));
  }
  return files;
}

function writeFolder(dir, files) {
  for (const [name, data] of files) fs.writeFileSync(path.join(dir, name), data);
}

// The sample pictures the native samples tool draws (captures, GIFs, EGA.PLT).
function samplePictures() {
  const dir = tempDir('huewarp-samples-');
  const made = spawnSync(native.samples, [dir], {encoding: 'utf8'});
  if (made.status !== 0) throw new Error(`huewarp-samples failed: ${made.stderr}`);
  const files = readFolder(dir);
  fs.rmSync(dir, {recursive: true, force: true});
  return files;
}

// A native program in a fresh folder holding files; returns its status, output and the folder's
// files afterwards.
function runNative(program, files, args) {
  const dir = tempDir('huewarp-native-');
  writeFolder(dir, files);
  const ran = spawnSync(program, args, {cwd: dir, encoding: 'utf8'});
  const result = {status: ran.status, output: ran.stdout + ran.stderr, files: readFolder(dir)};
  fs.rmSync(dir, {recursive: true, force: true});
  return result;
}

// A WebAssembly program of the page under node, in a fresh in-memory folder holding files;
// options go to the module (memoryDiskBytes, say); beforeMain(module) runs just before main.
async function runWasm(name, files, args, options = {}, beforeMain = null) {
  const factory = require(path.join(webDir, `${name}.js`));
  const lines = [];
  let status = null;
  // Each module adds its own handlers to the process: they go when the run is over.
  const handlers = ['uncaughtException', 'unhandledRejection'].map(
      (event) => [event, new Set(process.listeners(event))]);
  const module = await factory({
    ...options,
    wasmBinary: fs.readFileSync(path.join(webDir, `${name}.wasm`)),
    print: (line) => lines.push(line),
    printErr: (line) => lines.push(line),
    quit: (code, toThrow) => {
      throw toThrow;
    },
    onExit: (code) => {
      status = code;
    },
  });
  module.FS.mkdir('/work');
  module.FS.chdir('/work');
  for (const [file, data] of files) module.FS.writeFile(file, data);
  if (beforeMain) beforeMain(module);
  const returned = module.callMain(args);
  if (status === null) status = returned;
  const out = new Map();
  for (const file of module.FS.readdir('/work').sort()) {
    const full = `/work/${file}`;
    if (module.FS.isFile(module.FS.stat(full).mode)) out.set(file, Buffer.from(module.FS.readFile(full)));
  }
  for (const [event, before] of handlers) {
    for (const handler of process.listeners(event)) {
      if (!before.has(handler)) process.removeListener(event, handler);
    }
  }
  return {status, output: lines.join('\n'), files: out, module};
}

module.exports = {native, webDir, nativeDir, samplePictures, runNative, runWasm, readFolder,
                  tempDir};
