// Load on sorva_web: 100 players that each fetch a call's sound in ranges as a browser seeking through it does,
// and 20 call lists a second, for 60 s (WEB_LOAD_SECONDS). Prints the p50/p99 of the API answers and of the first
// audio byte under load, and their ratios against the same figures of one lone client measured first in the same
// run (the anchor). Not run by the tests.
//
//   node bench/web_load.mjs <build>/bin        (a Release build with the tests: web_browser_fixture, sorvactl)

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const binDir = path.resolve(process.argv[2] || 'build/rel/bin');
const seconds = Number(process.env.WEB_LOAD_SECONDS || 60);
const players = Number(process.env.WEB_LOAD_PLAYERS || 100);
const listsPerSecond = Number(process.env.WEB_LOAD_LISTS || 20);
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'sorva-web-load-'));
const env = { ...process.env, SORVA_HOME: home, XDG_CONFIG_HOME: path.join(home, 'config') };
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
  fs.appendFileSync(path.join(home, 'Sorva_VX.CFQ'), '[Web]\nMaxConnections=1000\nThreads=4\n');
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
async function player(s, until, stats) {
  const audio = s.url + '/api/calls/12.14.26/0/audio';
  let size = 0;
  while (Date.now() < until) {
    const from = size ? Math.floor(Math.random() * size) : 0;
    const r = await request(audio, { headers: { Cookie: s.cookie, Range: `bytes=${from}-${from + 16383}` } });
    if (r.status !== 206) stats.errors++;
    else { stats.firstByte.push(r.first); size = Number((r.headers['content-range'] || '/0').split('/')[1]); }
    await new Promise((res) => setTimeout(res, 1000));
  }
}

async function lists(s, until, perSecond, stats) {
  const pending = [];
  while (Date.now() < until) {
    const t = Date.now();
    for (let i = 0; i < perSecond; ++i)
      pending.push(request(s.url + '/api/days/12.14.26/calls?sort=StartTime&desc=1', { headers: { Cookie: s.cookie } })
        .then((r) => { if (r.status !== 200) stats.errors++; else stats.api.push(r.ms); }));
    await new Promise((res) => setTimeout(res, Math.max(0, 1000 - (Date.now() - t))));
  }
  await Promise.all(pending);
}

async function phase(s, nPlayers, perSecond, secs) {
  const stats = { api: [], firstByte: [], errors: 0 };
  const until = Date.now() + secs * 1000;
  await Promise.all([lists(s, until, perSecond, stats), ...Array.from({ length: nPlayers }, () => player(s, until, stats))]);
  return stats;
}

const s = await start();
try {
  const anchor = await phase(s, 1, 1, Math.min(10, seconds));
  const loaded = await phase(s, players, listsPerSecond, seconds);
  const row = (name, st) => `${name.padEnd(8)} api p50 ${pct(st.api, 0.5).toFixed(1)} ms  p99 ${pct(st.api, 0.99).toFixed(1)} ms   first audio byte p50 ${pct(st.firstByte, 0.5).toFixed(1)} ms  p99 ${pct(st.firstByte, 0.99).toFixed(1)} ms   answers ${st.api.length + st.firstByte.length}  errors ${st.errors}`;
  console.log(row('anchor', anchor));
  console.log(row('loaded', loaded));
  console.log(`ratio    api p99 ${(pct(loaded.api, 0.99) / pct(anchor.api, 0.99)).toFixed(2)}x   first byte p99 ${(pct(loaded.firstByte, 0.99) / pct(anchor.firstByte, 0.99)).toFixed(2)}x   (${players} players, ${listsPerSecond} lists/s, ${seconds} s)`);
} finally {
  s.p.kill('SIGTERM');
  agent.destroy();
  fs.rmSync(home, { recursive: true, force: true });
}
