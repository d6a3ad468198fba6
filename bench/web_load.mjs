// Load on sorva_web beside a recorder that packs: 100 players that each fetch a call's sound in ranges as a
// browser seeking through it does (half of them the WAV-served row, half the MPEG Layer-3 row served from its
// ring's frames), and 20 searches across all days a second, for 60 s (WEB_LOAD_SECONDS), while a headless
// recorder (Sorva_VX) packs what its virtual cards play as fast as they can (fast mode, looped).
//
// Prints the error count, the p50/p99 of the API answers and of the first audio byte under load, and their ratios
// against the same figures of one lone client measured first in the same run (the anchor); and the recorder's
// packing throughput (ring records packed per second, from its Pack.PAR) in windows under load against the same
// recorder in the unloaded windows between them, in the same run (goal: at least 95 %). The first request of a
// playback is counted apart from the seeks: it is the one written to the audit log first. Not run by the tests.
//
//   node bench/web_load.mjs <build>/bin        (a Release build with the tests: web_browser_fixture, sorvactl)
//   WEB_LOAD_SECONDS=5 WEB_LOAD_PLAYERS=20 ... a short form; WEB_LOAD_WINDOW (30 s) the length of the alternating
//   windows (a recording of 8 s is packed whole: shorter windows count its records in one or the other);
//   WEB_LOAD_THREADS the service's threads (16, its default); WEB_LOAD_KEEP=1 keeps the homes

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { writeStereoWav } from '../tests/web/browser/sound.mjs';

const binDir = path.resolve(process.argv[2] || 'build/rel/bin');
const seconds = Number(process.env.WEB_LOAD_SECONDS || 60);
const players = Number(process.env.WEB_LOAD_PLAYERS || 100);
const searchesPerSecond = Number(process.env.WEB_LOAD_SEARCHES || 20);
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'sorva-web-load-'));
const runtime = path.join(home, 'run');
fs.mkdirSync(runtime, { mode: 0o700 });
const env = { ...process.env, SORVA_HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: runtime };
const agent = new http.Agent({ keepAlive: true, maxSockets: players + 50 });

function request(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve) => {
    const t0 = process.hrtime.bigint();
    let first = 0;
    const req = http.request(url, { method, headers, agent }, (res) => {
      res.once('data', () => { first = Number(process.hrtime.bigint() - t0) / 1e6; });
      let size = 0;
      res.on('data', (d) => { size += d.length; });
      res.on('end', () => resolve({ status: res.statusCode, ms: Number(process.hrtime.bigint() - t0) / 1e6, first, size, headers: res.headers }));
    });
    req.on('error', () => resolve({ status: 0, ms: Number(process.hrtime.bigint() - t0) / 1e6, first: 0, size: 0, headers: {} }));
    if (body) req.write(body);
    req.end();
  });
}

const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.min(s.length - 1, Math.floor(p * s.length))] : NaN; };

async function start() {
  execFileSync(path.join(binDir, 'web_browser_fixture'), [home], { env });
  execFileSync(path.join(binDir, 'sorvactl'), ['web', 'user', 'add', 'bench', '--role', 'supervisor'], { env, input: 'bench password\n' });
  fs.appendFileSync(path.join(home, 'Sorva_VX.CFQ'), '[Web]\nMaxConnections=1000\nThreads=' + (process.env.WEB_LOAD_THREADS || 16) + '\n');
  const p = spawn(path.join(binDir, 'sorva_web'), ['--listen', '127.0.0.1:0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    p.stdout.on('data', (d) => { out += d; const m = /listening on (http:\/\/[0-9.:]+)/.exec(out); if (m) resolve(m[1]); });
    p.on('exit', (c) => reject(new Error('sorva_web ended with ' + c)));
  });
  const login = await new Promise((resolve) => {
    const req = http.request(url + '/api/login', { method: 'POST', headers: { 'Content-Type': 'application/json' }, agent }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.headers['set-cookie'][0].split(';')[0]));
    });
    req.end(JSON.stringify({ user: 'bench', password: 'bench password' }));
  });
  return { p, url, cookie: login };
}

// One player: the first range from the start, then seeks to random places, one a second.
async function player(s, until, stats, recno) {
  const audio = s.url + '/api/calls/12.14.26/' + recno + '/audio';
  let size = 0;
  while (Date.now() < until) {
    const from = size ? Math.floor(Math.random() * size) : 0;
    const r = await request(audio, { headers: { Cookie: s.cookie, Range: `bytes=${from}-${from + 16383}` } });
    if (r.status !== 206) stats.errors++;
    else {
      (size ? stats.firstByte : stats.firstPlay).push(r.first);
      size = Number((r.headers['content-range'] || '/0').split('/')[1]);
    }
    await new Promise((res) => setTimeout(res, 1000));
  }
}

const WORDS = ['first', 'call', '2345', 'nothing'];

async function searches(s, until, perSecond, stats) {
  const pending = [];
  while (Date.now() < until) {
    const t = Date.now();
    for (let i = 0; i < perSecond; ++i)
      pending.push(request(s.url + '/api/search?text=' + WORDS[i % WORDS.length] + '&limit=50', { headers: { Cookie: s.cookie } })
        .then((r) => { if (r.status !== 200) stats.errors++; else stats.api.push(r.ms); }));
    await new Promise((res) => setTimeout(res, Math.max(0, 1000 - (Date.now() - t))));
  }
  await Promise.all(pending);
}

async function phase(s, nPlayers, perSecond, secs) {
  const stats = { api: [], firstByte: [], firstPlay: [], errors: 0 };
  const until = Date.now() + secs * 1000;
  await Promise.all([searches(s, until, perSecond, stats), ...Array.from({ length: nPlayers }, (_, i) => player(s, until, stats, i % 2))]);
  return stats;
}

// The recorder: a home of its own, its eight card slots playing a looped file of speech-like bursts in real time,
// all sixteen channels recording automatically and packing with the default method.
function writeBurstsWav(file) {
  // 6 s of sound, 4 s of silence, twice; the right line the left one mirrored.
  const burst = (i, rate) => ((i % (rate * 10)) < rate * 6
    ? Math.round(128 + 90 * Math.sin((2 * Math.PI * 300 * i) / rate) * Math.sin((2 * Math.PI * 3 * i) / rate)) : 128);
  writeStereoWav(file, 20, burst, (i, rate) => 256 - burst(i, rate) & 255);
}

async function startRecorder() {
  const recHome = path.join(home, 'recorder') + '/';
  fs.mkdirSync(path.join(recHome, 'config'), { recursive: true });
  const sound = path.join(recHome, 'bursts.wav');
  writeBurstsWav(sound);
  // Sixteen channels on the eight card slots, in real time as lines are: each a recording of about 8 s every
  // 10 s. The packer keeps up with them unloaded; under load it must not fall behind.
  const keys = (v) => Array.from({ length: 16 }, (_, i) => `${i + 1}=${v}\n`).join('');
  let cards = '';
  for (let k = 0; k < 8; ++k) cards += `DevFile${k}=${sound}\nDevFileSpeed${k}=1\nDevFileLoop${k}=1\n`;
  fs.writeFileSync(path.join(recHome, 'Sorva_VX.CFQ'),
    '[<Sorvane>\\Cfg]\nnChnl=16\nDB_Dir=' + recHome + 'db/\n[Cfg.recMinLen]\n' + keys(1) +
    '[Cfg.smpCBRecs]\n' + keys(16384) + '[Cfg.VX.RecState]\n' + keys(1) + '[Cfg.VX]\n' + cards);
  const recEnv = { ...env, SORVA_HOME: recHome, XDG_CONFIG_HOME: path.join(recHome, 'config'), LC_ALL: 'C', QT_QPA_PLATFORM: 'offscreen' };
  const p = spawn(path.join(binDir, 'Sorva_VX'), ['--headless'], { env: recEnv, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    let out = '';
    p.stdout.on('data', (d) => { out += d; if (out.includes('running')) resolve(); });
    p.on('exit', (c) => reject(new Error('Sorva_VX ended with ' + c)));
  });
  p.stdout.resume();
  return { p, state: path.join(recHome, 'db', 'Pack.PAR') };
}

// Ring records packed so far over all channels, from the recorder's pack state.
function packedRecords(rec) {
  let text = '';
  try { text = fs.readFileSync(rec.state, 'utf8'); } catch (e) { return 0; }
  const section = /\[packPos\]([^[]*)/i.exec(text);
  if (!section) return 0;
  let sum = 0;
  for (const m of section[1].matchAll(/^\s*[^=\s]+\s*=\s*([0-9]+)/gm)) sum += Number(m[1]);
  return sum;
}

// Records packed per second over a stretch; the recorder keeps packing throughout.
async function packRate(rec, work) {
  const t0 = Date.now(), r0 = packedRecords(rec);
  await work();
  return (packedRecords(rec) - r0) / ((Date.now() - t0) / 1000);
}

const s = await start();
const rec = await startRecorder();
try {
  // The recorder warms up (its first tables and rings). Then windows of WINDOW seconds alternate, unloaded and
  // loaded, for `seconds` of load: the packing rate of the loaded windows against that of the unloaded ones
  // around them, so the recorder's own drift over the run (its tables and rings growing) cancels out.
  await new Promise((res) => setTimeout(res, 15000));
  const anchor = await phase(s, 1, 1, Math.min(10, seconds));
  const WINDOW = Math.min(Number(process.env.WEB_LOAD_WINDOW || 30), seconds);
  const loaded = { api: [], firstByte: [], firstPlay: [], errors: 0 };
  const idleRates = [], loadedRates = [];
  for (let done = 0; done < seconds; done += WINDOW) {
    idleRates.push(await packRate(rec, () => new Promise((res) => setTimeout(res, WINDOW * 1000))));
    loadedRates.push(await packRate(rec, async () => {
      const st = await phase(s, players, searchesPerSecond, WINDOW);
      for (const k of ['api', 'firstByte', 'firstPlay']) loaded[k].push(...st[k]);
      loaded.errors += st.errors;
    }));
  }
  idleRates.push(await packRate(rec, () => new Promise((res) => setTimeout(res, WINDOW * 1000))));
  const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
  const unloadedRate = mean(idleRates), loadedRate = mean(loadedRates);
  const row = (name, st) => `${name.padEnd(8)} api p50 ${pct(st.api, 0.5).toFixed(1)} ms  p99 ${pct(st.api, 0.99).toFixed(1)} ms   first audio byte of a seek p50 ${pct(st.firstByte, 0.5).toFixed(1)} ms  p99 ${pct(st.firstByte, 0.99).toFixed(1)} ms   of a playback's start (audited) p50 ${pct(st.firstPlay, 0.5).toFixed(1)} ms  p99 ${pct(st.firstPlay, 0.99).toFixed(1)} ms   answers ${st.api.length + st.firstByte.length + st.firstPlay.length}  errors ${st.errors}`;
  console.log(row('anchor', anchor));
  console.log(row('loaded', loaded));
  console.log(`ratio    api p99 ${(pct(loaded.api, 0.99) / pct(anchor.api, 0.99)).toFixed(2)}x   seek first byte p99 ${(pct(loaded.firstByte, 0.99) / pct(anchor.firstByte, 0.99)).toFixed(2)}x   (${players} players, ${searchesPerSecond} searches/s, ${seconds} s in windows of ${WINDOW} s)`);
  console.log(`packing  unloaded ${unloadedRate.toFixed(0)} records/s (${idleRates.map((x) => x.toFixed(0)).join(' ')})   loaded ${loadedRate.toFixed(0)} records/s (${loadedRates.map((x) => x.toFixed(0)).join(' ')})   ratio ${(100 * loadedRate / unloadedRate).toFixed(1)} % (goal >= 95 %)`);
} finally {
  s.p.kill('SIGTERM');
  rec.p.kill('SIGTERM');
  await new Promise((res) => (rec.p.exitCode !== null ? res() : rec.p.once('exit', res)));
  agent.destroy();
  if (process.env.WEB_LOAD_KEEP) console.log('kept ' + home); // the homes with the recorder's journal
  else fs.rmSync(home, { recursive: true, force: true });
}
