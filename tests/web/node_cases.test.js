// The page's build of the program run headless under node, case by case beside the native
// build: the same keys on the same files must leave the same files, byte for byte, and end
// with the same status.
'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const {native, samplePictures, runNative, runWasm} = require('./programs');

const samples = samplePictures();

function pick(names) {
  return new Map(names.map((name) => [name, samples.get(name)]));
}

// A GIF89a: the sample GIF with the later version written in its header.
function gif89() {
  const data = Buffer.from(samples.get('LANDSC4.GIF'));
  data.write('89a', 3, 'latin1');
  return data;
}

const capture = (kind) => ({E: ['EGA350SC.001', 'EGAPAL16.001'],
                            X: ['XGA480SC.001', 'XGAPAL16.001'],
                            V: ['VGA480SC.001', 'VGAPAL16.001']})[kind];
const convert = (kind, cutoff, matrix) =>
  ` ${kind}{Enter}PIC{Enter}${cutoff}{Enter}${matrix}{Enter}Y{await}{Esc}{await}Y`;

const cases = [
  {what: 'EGA capture, 2x2, rendered at 800x600', files: [...capture('E'), 'EGA.PLT'],
   keys: convert('E', 40, 'A') + 'F{await}n', status: 0},
  {what: 'extended EGA capture, 3x3, rendered at 360x480', files: [...capture('X'), 'EGA.PLT'],
   keys: convert('X', 20, 'B') + 'B{await}n', status: 0},
  {what: 'VGA capture, 2x2, rendered at 640x480', files: [...capture('V'), 'EGA.PLT'],
   keys: convert('V', 60, 'A') + 'E{await}n', status: 0},
  {what: 'a rendering at 640x400 stopped by Esc after 31 rows', files: [...capture('E'), 'EGA.PLT'],
   keys: convert('E', 40, 'A') + 'D{idle 30}{Esc}Y{await}Q{await}n', status: 0},
  {what: 'a 16-colour GIF, work files kept, rendered at 320x400',
   files: ['SPHERES.GIF', 'EGA.PLT'],
   keys: ' G{Enter}OUT{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YA{await}n', status: 0},
  {what: 'an interlaced 4-colour GIF, 3x3, work files deleted at the end',
   files: ['LANDSC4.GIF', 'EGA.PLT'],
   keys: ' G{Enter}OUT{Enter}30{Enter}B{Enter}Y{await}{Esc}{await}YC{await}y', status: 0},
  {what: 'a result name that exists is refused, another taken', files: [...capture('E'), 'EGA.PLT'],
   extra: [['PIC.BLD', Buffer.from('an older result')]],
   keys: ' E{Enter}PIC{Enter}NEW{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YQ{await}n', status: 0},
  {what: 'a GIF89a is refused', files: ['EGA.PLT'], extra: [['NEW.GIF', gif89()]],
   keys: ' G{Enter}', status: 1},
  {what: 'no EGA.PLT', files: capture('E'), keys: ' E', status: 1},
  {what: 'the key script runs out at the secondary menu, the screen saved as a PNG',
   files: [...capture('E'), 'EGA.PLT'], keys: convert('E', 40, 'A'), status: 3,
   args: ['--dump-image=end.png']},
];

// The work disk's folder is where each program ran: the native one in a temporary folder,
// the page's in /work/.
function withoutFolder(name, data, folder) {
  return name.toUpperCase() === 'TEMP.DRV' ? data.toString('latin1').replace(folder, '<dir>/') : data;
}

for (const c of cases) {
  test(`as the native build: ${c.what}`, async () => {
    const files = new Map([...pick(c.files), ...(c.extra || [])]);
    const args = ['--display=headless', `--keys=${c.keys}`, ...(c.args || [])];
    const here = runNative(native.huewarp, files, args);
    const page = await runWasm('huewarp', files, args);
    assert.equal(here.status, c.status, here.output);
    assert.equal(page.status, c.status, page.output);
    assert.deepEqual([...page.files.keys()], [...here.files.keys()]);
    for (const [name, data] of here.files) {
      const nativeFolder = data.toString('latin1').match(/^\/tmp\/[^\r\n]*\//);
      assert.deepEqual(withoutFolder(name, page.files.get(name), '/work/'),
                       withoutFolder(name, data, nativeFolder ? nativeFolder[0] : ''), name);
    }
    // What was written is told alike; only the native build names tools to type.
    const wrote = (output) => output.split('\n').filter((line) => line.startsWith('huewarp: wrote'));
    assert.deepEqual(wrote(page.output), wrote(here.output));
    assert.doesNotMatch(page.output, /huewarp-export|huewarp-samples/);
    // Files the page's program makes are readable (its C library starts with every permission
    // masked).
    for (const name of page.files.keys()) {
      assert.equal(page.module.FS.stat(`/work/${name}`).mode & 0o444, 0o444, name);
    }
  });
}

// The page's disk has a size: its free space is that size less what its files hold, and a
// write past it fails as a full disk does.
test('the memory disk measures its free space and fills up', async () => {
  const files = pick(['SPHERES.GIF', 'EGA.PLT']);
  const held = [...files.values()].reduce((sum, data) => sum + data.length, 0);
  const shown = async (diskBytes) => {
    const run = await runWasm('huewarp', files,
                              ['--display=headless', '--keys= G', '--dump-screen=screen.txt'],
                              {memoryDiskBytes: diskBytes});
    assert.equal(run.status, 3);
    const screen = run.files.get('screen.txt').toString('utf8');
    return Number(screen.match(/Free Disk Space: *(\d+)/)[1]);
  };
  for (const diskBytes of [1 << 20, 64 << 20]) {
    assert.equal(await shown(diskBytes), Math.floor((diskBytes - held) / 4096) * 4096);
  }

  // The program's own check of the room a rendering needs, and a save that meets a full disk.
  const capture = pick(['EGA350SC.001', 'EGAPAL16.001', 'EGA.PLT']);
  const inputs = 224000 + 17 + 199;
  const tight = [
    {room: 64007 + 784 + 100000, keys: 'F{await}', says: "480000 free disk req'd."},
    {room: 30000, keys: '', says: 'Drive/Directory FULL !'},
  ];
  for (const t of tight) {
    const run = await runWasm('huewarp', capture,
                              ['--display=headless', '--dump-screen=screen.txt',
                               `--keys=${convert('E', 40, 'A')}${t.keys}`],
                              {memoryDiskBytes: inputs + t.room});
    assert.equal(run.status, 1, run.output);
    assert.ok(run.files.get('screen.txt').toString('utf8').includes(t.says), t.says);
  }
});
