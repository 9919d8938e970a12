// huewarp-prepare as the page builds it, run under node on RGBA pixels handed over as the page
// hands them, beside the native command run on the same pixels in a PNG: the same files under
// the same names, byte for byte, the same line saying what was written, the same refusals.
'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
const {native, runWasm, readFolder, tempDir} = require('./programs');
const {encodePng, testPicture} = require('./pictures');

const Picture = 'today.png';

// The native command on the picture as a PNG kept apart, writing into a folder that holds
// `present` (names only: empty files); its status, what it said, and the files it added.
function prepareNatively(png, present, args) {
  const pictureDir = tempDir('huewarp-picture-');
  const out = tempDir('huewarp-prepared-');
  fs.writeFileSync(path.join(pictureDir, Picture), png);
  for (const name of present) fs.writeFileSync(path.join(out, name), '');
  const ran = spawnSync(native.prepare, [path.join(pictureDir, Picture), ...args, out],
                        {encoding: 'utf8'});
  const files = readFolder(out);
  for (const name of present) files.delete(name);
  fs.rmSync(pictureDir, {recursive: true, force: true});
  fs.rmSync(out, {recursive: true, force: true});
  return {status: ran.status, said: (ran.stdout + ran.stderr).replaceAll(`${out}/`, '')
                                        .replaceAll(`${pictureDir}/`, ''), files};
}

// The page's build handed the pixels (or a size alone, to be refused) before its main runs.
async function prepareInPage(picture, present, args) {
  const run = await runWasm('huewarp-prepare', present.map((name) => [name, Buffer.alloc(0)]),
                            [...args, '--', Picture], {}, (module) => {
    if (!picture) return;
    const room = module._huewarp_prepare_picture(picture.width, picture.height);
    if (picture.rgba) {
      assert.notEqual(room, 0, 'no room for the picture');
      module.HEAPU8.set(picture.rgba, room);
    } else {
      assert.equal(room, 0, 'room for a picture that is refused');
    }
  });
  for (const name of present) run.files.delete(name);
  return {status: run.status, said: run.output, files: run.files};
}

const cases = [
  {what: 'a GIF from a wide picture, letterboxed', size: [400, 150], args: ['--as', 'gif'],
   names: ['today.gif']},
  {what: 'an EGA capture numbered after the highest number either name uses, of a picture whose ' +
   'colours tie in distance to its EGA colours', size: [640, 480], seed: 7, args: ['--as', 'ega'], present: ['EGAPAL16.004', 'ega350sc.002', 'EGA.PLT'],
   names: ['EGA350SC.005', 'EGAPAL16.005']},
  {what: 'an extended EGA capture of a tall picture, cropped, 6 colours', size: [240, 500],
   args: ['--as', 'xga', '--fit', 'crop', '--colours', '6'],
   names: ['XGA480SC.001', 'XGAPAL16.001']},
  {what: 'a VGA capture, stretched, half the dither, partly transparent', size: [300, 200],
   transparent: true, args: ['--as', 'vga', '--fit', 'stretch', '--dither', '0.5'],
   names: ['VGA480SC.001', 'VGAPAL16.001']},
  {what: 'a GIF of 4 colours at 320x200, its own name taken in another case', size: [640, 480],
   args: ['--as', 'gif', '--size', '320x200', '--colours', '4'], present: ['TODAY.GIF'],
   names: ['today-2.gif']},
  {what: 'a GIF the size of the picture, without dither (copied, not filtered)', size: [200, 150],
   args: ['--as', 'gif', '--size', '200x150', '--dither', '0'], names: ['today.gif']},
];

for (const c of cases) {
  test(`prepared as natively: ${c.what}`, async () => {
    const [width, height] = c.size;
    const rgba = testPicture(width, height, {transparent: c.transparent, seed: c.seed});
    const present = c.present || [];
    const here = prepareNatively(encodePng(width, height, rgba), present, c.args);
    const page = await prepareInPage({width, height, rgba}, present, c.args);
    assert.equal(here.status, 0, here.said);
    assert.equal(page.status, 0, page.said);
    assert.deepEqual([...page.files.keys()].sort(), c.names);
    assert.deepEqual([...here.files.keys()].sort(), c.names);
    for (const [name, data] of here.files) {
      assert.ok(data.length > 0, name);
      assert.ok(Buffer.compare(page.files.get(name), data) === 0, `${name} differs from native`);
    }
    const wrote = (said) => said.split('\n').filter((line) => line.includes(': wrote '));
    assert.deepEqual(wrote(page.said), wrote(here.said));
    assert.equal(wrote(page.said).length, 1);
  });
}

// What the page cannot prepare is refused as the command refuses it, and nothing is written.
const refusals = [
  {what: 'more pixels than the command takes', picture: {width: 20000, height: 10001},
   args: ['--as', 'gif'], status: 1,
   // The native command reads the size from the PNG's header and stops there.
   png: () => encodePng(20000, 10001, null),
   says: /today\.png: declares 20000x10001 pixels, more than the 200 megapixels taken/},
  {what: 'a form the command would not take',
   picture: {width: 8, height: 8, rgba: new Uint8Array(8 * 8 * 4)},
   args: ['--as', 'ega', '--colours', '17'], status: 2,
   png: () => encodePng(8, 8, new Uint8Array(8 * 8 * 4)),
   says: /--colours wants a number from 2 to 16, not '17'/},
  {what: 'no picture handed over', picture: null, args: ['--as', 'gif'], status: 1,
   says: /today\.png: no picture was handed over/},
];

for (const r of refusals) {
  test(`refused: ${r.what}`, async () => {
    const page = await prepareInPage(r.picture, ['EGA.PLT'], r.args);
    assert.equal(page.status, r.status, page.said);
    assert.match(page.said, r.says);
    assert.deepEqual([...page.files.keys()], []);
    if (r.png) {
      const here = prepareNatively(r.png(), ['EGA.PLT'], r.args);
      assert.equal(here.status, r.status);
      assert.equal(page.said.trim(), here.said.trim());
    }
  });
}
