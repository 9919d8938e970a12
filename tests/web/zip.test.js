// The page's zip writer, read back by Python's zipfile (an independent reader that checks
// every CRC).
'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
const {makeZip} = require('../../web/zip.js');
const {tempDir} = require('./programs');

test('entries come back as they went in: names (UTF-8 too), bytes, dates', () => {
  const entries = [
    {name: 'PIC.BLD', data: Uint8Array.from({length: 70000}, (_, i) => (i * 7) & 255)},
    {name: 'empty.txt', data: new Uint8Array(0)},
    {name: 'Bäume über Öl.png', data: new TextEncoder().encode('not really a PNG')},
  ];
  const zip = makeZip(entries, new Date(2026, 11, 13, 14, 30, 58));
  const dir = tempDir('huewarp-zip-');
  const file = path.join(dir, 'test.zip');
  fs.writeFileSync(file, zip);
  const read = spawnSync('python3', ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, list(z.read(i)), list(i.date_time)] for i in z.infolist()]))
`, file], {encoding: 'utf8'});
  fs.rmSync(dir, {recursive: true, force: true});
  assert.equal(read.status, 0, read.stderr);
  const back = JSON.parse(read.stdout);
  assert.deepEqual(back.map((e) => e[0]), entries.map((e) => e.name));
  back.forEach((e, i) => assert.deepEqual(e[1], [...entries[i].data], e[0]));
  for (const e of back) assert.deepEqual(e[2], [2026, 12, 13, 14, 30, 58]);
});
