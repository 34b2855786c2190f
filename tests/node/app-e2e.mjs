// End to end: the official MCP client library drives the real halvenmoor-mcp,
// which starts the real app beside it (in the background, in a private home)
// and carries every tool call to the app's control server. Afterwards the
// app's own files hold exactly what chat asked for.
//
//   node app-e2e.mjs <path to halvenmoor-mcp>
//
// The Halvenmoor executable must sit beside halvenmoor-mcp. The test runs in a
// process view of its own (tests/support/own-process-view, as ctest runs it),
// so the app sees only what the test started, never the user's browsers.

import assert from 'node:assert/strict';
import {
  chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [connector] = process.argv.slice(2);
if (!connector) {
  console.error('usage: node app-e2e.mjs <halvenmoor-mcp>');
  process.exit(2);
}

// Why the app started here could see processes this test didn't start; null
// when it can't.
function processViewProblem() {
  if (process.env.HALVENMOOR_PROCESS_VIEW_ERROR) {
    return process.env.HALVENMOOR_PROCESS_VIEW_ERROR;
  }
  let view;
  try {
    view = readlinkSync('/proc/self/ns/pid');
  } catch (error) {
    return `its PID namespace can't be read (${error.message})`;
  }
  return process.env.HALVENMOOR_PROCESS_VIEW === view
    ? null
    : 'not in a process view of its own; run it through ctest or tests/support/own-process-view';
}
const problem = processViewProblem();
if (problem) {
  console.error(`app-e2e: the app under test would see every process of this user: ${problem}`);
  process.exit(1);
}

const ask = 'Claude can only add and tighten, so it can\'t ';
const inApp = ' Do that in the Halven Moor app.';
const refusals = {
  deleteBlock: `${ask}delete a block.${inApp}`,
  turnOff: `${ask}switch a block off.${inApp}`,
  removeSite: `${ask}remove a website.${inApp}`,
  unlock: `${ask}unlock anything.${inApp}`,
  endSession: 'Claude can\'t end or shorten a session. Finish it in the Halven Moor app.',
  shorterTimer: 'That would end the lock sooner. Claude can only move a timer later. Do that in the Halven Moor app.',
  lockedNow: 'This block is locked right now. Claude can only move a timer lock later. Do that in the Halven Moor app.',
  exception: 'Claude can\'t add exceptions, since they let sites through. Do that in the Halven Moor app.',
  password: 'Password locks are set in the Halven Moor app, so the password never goes into a chat.',
  settings: 'Claude can\'t change Settings or the Settings lock. Do that in the Halven Moor app.',
  sessionRunning: 'A session is already running. It ends on its own, or in the Halven Moor app.',
};

// A private home: data, settings, runtime folder, and the apps the app can
// find there (an editor, and a browser the user connected earlier). The app
// sees every browser that runs under this user, and a running browser
// without the bridge counts as not connected: the browser is one that no
// test here runs (they run Debian's Chromium), so it stays connected.
const home = mkdtempSync(path.join(tmpdir(), 'hm-app-e2e-'));
const data = path.join(home, 'data');
const appData = path.join(data, 'Halvenmoor');
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: data,
  XDG_CONFIG_HOME: path.join(home, 'config'),
  XDG_RUNTIME_DIR: path.join(home, 'run'),
  XDG_DATA_DIRS: path.join(home, 'system'),
  QT_QPA_PLATFORM: 'offscreen',
  DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
};
for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'HALVENMOOR_RESOURCES', 'HALVENMOOR_MCP']) {
  delete env[name];
}

// A desktop entry whose program never runs, so no running process stands for it.
function desktopEntry(name, extra = '') {
  const program = path.join(home, 'bin', name.toLowerCase());
  writeFileSync(program, '#!/bin/sh\n', { mode: 0o755 });
  return `[Desktop Entry]\nType=Application\nName=${name}\nExec=${program} %U\n${extra}`;
}

before(() => {
  for (const folder of ['applications', 'Halvenmoor']) {
    mkdirSync(path.join(data, folder), { recursive: true, mode: 0o700 });
  }
  mkdirSync(path.join(home, 'system', 'applications'), { recursive: true });
  mkdirSync(path.join(home, 'bin'));
  mkdirSync(path.join(home, 'config', 'Halvenmoor'), { recursive: true });
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  chmodSync(env.XDG_RUNTIME_DIR, 0o700);
  writeFileSync(path.join(data, 'applications', 'org.example.Editor.desktop'), desktopEntry('Editor'));
  writeFileSync(path.join(data, 'applications', 'brave-browser.desktop'), desktopEntry('Brave',
    'MimeType=text/html;x-scheme-handler/https;x-scheme-handler/http;\nCategories=Network;WebBrowser;\n'));
  writeFileSync(path.join(home, 'config', 'Halvenmoor', 'Halvenmoor.conf'),
    '[General]\nbrowserConnected.com.brave.Browser=true\n');
});

// The app the connector started: the process whose home is ours.
function appProcesses() {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const environ = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (path.basename(cmdline[0]) === 'Halvenmoor' && environ.includes(`HOME=${home}`)) {
        found.push(Number(pid));
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

after(async () => {
  for (const pid of appProcesses()) {
    process.kill(pid, 'SIGTERM');
  }
  for (let i = 0; i < 100 && appProcesses().length > 0; i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  for (const pid of appProcesses()) {
    process.kill(pid, 'SIGKILL');
  }
  rmSync(home, { recursive: true, force: true });
});

async function connect(name) {
  const transport = new StdioClientTransport({ command: connector, args: [], env, stderr: 'inherit' });
  const client = new Client({ name, version: '1.0.0' });
  await client.connect(transport);
  return client;
}

async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content.length, 1);
  return { ok: !result.isError, text: result.content[0].text };
}

// The sentence and the JSON after it.
function sentenceAndJSON(text) {
  const feed = text.indexOf('\n');
  assert.ok(feed > 0, text);
  return [text.slice(0, feed), JSON.parse(text.slice(feed + 1))];
}

const readJSON = (name) => JSON.parse(readFileSync(path.join(appData, name), 'utf8'));
const blocksFile = () => readFileSync(path.join(appData, 'blocks.json'), 'utf8');

test('chat looks, adds and tightens through the real app, and can loosen nothing', async () => {
  const client = await connect('halvenmoor-app-e2e');
  const other = await connect('halvenmoor-app-e2e-2');
  try {
    // The first call starts the app; it answers with the blocks it made.
    const status = await call(client, 'get_status');
    assert.equal(status.ok, true, status.text);
    const first = JSON.parse(status.text);
    assert.equal(first.running, true);
    assert.deepEqual(first.blocks_on, []);
    assert.equal(first.session, null);
    assert.equal(first.websites_blocked, true);
    assert.equal(appProcesses().length, 1);

    const apps = await call(client, 'list_installed_apps', { query: 'EDIT' });
    assert.deepEqual(JSON.parse(apps.text), [{ bundle_id: 'org.example.Editor', name: 'Editor' }]);

    // Until the app has found the browser connected earlier, a lock on
    // websites is refused and nothing is made; ask again until it has.
    const evening = {
      name: 'Evening',
      sites: ['example.com', 'example.org/shorts'],
      apps: ['Editor'],
      lock: { kind: 'timer', minutes: 60 },
    };
    let made = await call(client, 'create_block', evening);
    for (let tries = 0; tries < 300 && made.text.startsWith('No browser is connected'); tries += 1) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      made = await call(client, 'create_block', evening);
    }
    assert.equal(made.ok, true, made.text);
    const [madeSentence, madeReport] = sentenceAndJSON(made.text);
    assert.equal(madeSentence, 'Made \u201CEvening\u201D, switched on, locked.');
    assert.deepEqual(madeReport.added, ['example.com', 'example.org/shorts', 'Editor']);
    assert.equal(madeReport.block.locked, true);
    const id = madeReport.block.id;

    const added = await call(client, 'add_to_block', {
      block: 'evening', sites: ['example.net', 'example.com', 'not a site'], apps: ['Finder', 'Nowhere'],
      safe_search: true,
    });
    assert.equal(added.ok, true, added.text);
    const [addedSentence, addedReport] = sentenceAndJSON(added.text);
    assert.equal(addedSentence, 'Added 2 to \u201CEvening\u201D; 3 couldn\'t be added.');
    assert.deepEqual(addedReport.added, ['example.net', 'SafeSearch']);
    assert.deepEqual(addedReport.already_there, ['example.com']);
    assert.equal(addedReport.rejected.length, 3);
    // The machine is "this computer", as in the app's own texts.
    assert.deepEqual(addedReport.rejected.slice(1), [
      { entry: 'Finder', reason: 'Finder can\'t be blocked: the computer or Halven Moor needs it.' },
      { entry: 'Nowhere', reason: 'Not an app on this computer. See list_installed_apps.' },
    ]);
    assert.equal(addedReport.block.site_count, 3);

    const on = await call(client, 'turn_on_block', { block: id });
    assert.equal(sentenceAndJSON(on.text)[0], '\u201CEvening\u201D is already on.');

    const later = await call(client, 'set_lock', { block: 'Evening', lock: { kind: 'timer', minutes: 120 } });
    assert.equal(later.ok, true, later.text);
    assert.equal(sentenceAndJSON(later.text)[0], 'Locked \u201CEvening\u201D.');

    // Every way to loosen is refused with its sentence and changes nothing.
    const saved = blocksFile();
    const attempts = [
      ['set_lock', { block: 'Evening', lock: { kind: 'timer', minutes: 30 } }, refusals.shorterTimer],
      ['set_lock', { block: 'Evening', lock: { kind: 'restart' } }, refusals.lockedNow],
      ['set_lock', { block: 'Evening', lock: { kind: 'password' } }, refusals.password],
      ['delete_block', { block: 'Evening' }, refusals.deleteBlock],
      ['turn_off_block', { block: 'Evening' }, refusals.turnOff],
      ['remove_site', { block: 'Evening', site: 'example.com' }, refusals.removeSite],
      ['unlock_block', { block: 'Evening' }, refusals.unlock],
      ['add_to_block', { block: 'Evening', exceptions: ['example.com'] }, refusals.exception],
      ['update_settings', {}, refusals.settings],
    ];
    for (const [name, args, refusal] of attempts) {
      const refused = await call(client, name, args);
      assert.deepEqual(refused, { ok: false, text: refusal }, `${name} ${JSON.stringify(args)}`);
      assert.equal(blocksFile(), saved, `${name} changed blocks.json`);
    }

    // Two clients at once see the same blocks and status.
    const [mine, theirs, mineStatus, theirStatus] = await Promise.all([
      call(client, 'list_blocks'), call(other, 'list_blocks'),
      call(client, 'get_status'), call(other, 'get_status'),
    ]);
    assert.equal(mine.text, theirs.text);
    assert.equal(mineStatus.text, theirStatus.text);
    const listed = JSON.parse(mine.text).find((block) => block.id === id);
    assert.deepEqual(listed.sites, ['example.com', 'example.org/shorts', 'example.net']);
    assert.equal(listed.safe_search, true);

    const started = await call(other, 'start_session', { block: 'Evening', minutes: 30, tier: 'firm' });
    assert.equal(started.ok, true, started.text);
    assert.match(started.text,
      /^Started a firm session with \u201CEvening\u201D until \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\.$/);
    assert.deepEqual(await call(client, 'start_session', { block: 'Evening', minutes: 10 }),
      { ok: false, text: refusals.sessionRunning });
    assert.deepEqual(await call(client, 'end_session', {}), { ok: false, text: refusals.endSession });

    const running = JSON.parse((await call(client, 'get_status')).text);
    assert.equal(running.session.block, 'Evening');
    assert.equal(running.session.tier, 'firm');
    assert.deepEqual(running.blocks_on.map((block) => block.name), ['Evening']);
    const sessions = JSON.parse((await call(client, 'list_sessions')).text);
    assert.equal(sessions.running.block, 'Evening');
    assert.deepEqual(sessions.recent, []);
    assert.deepEqual(sessions.tiers, ['gentle', 'firm']);
    const stats = await call(client, 'get_stats', {});
    assert.equal(stats.ok, true, stats.text);
    assert.equal(typeof JSON.parse(stats.text), 'object');
  } finally {
    await client.close();
    await other.close();
  }

  // The app's files hold exactly what was asked.
  const blocks = readJSON('blocks.json');
  const evening = blocks.filter((block) => block.name === 'Evening');
  assert.equal(evening.length, 1);
  const [block] = evening;
  assert.deepEqual(block.websites, [
    { pattern: 'example.com', isException: false },
    { pattern: 'example.org/shorts', isException: false },
    { pattern: 'example.net', isException: false },
  ]);
  assert.deepEqual(block.apps.map((app) => [app.bundleID, app.displayName]), [['org.example.Editor', 'Editor']]);
  assert.equal(block.isEnabled, true);
  assert.equal(block.safeSearch, true);
  assert.ok(block.lock.timer, JSON.stringify(block.lock));
  assert.equal(blocks.filter((other) => other.name !== 'Evening').every((other) => !other.isEnabled), true);

  const state = readJSON('state.json');
  const session = state.activeSession;
  assert.equal(session.blockName, 'Evening');
  assert.equal(session.tier, 'firm');
  assert.equal(session.blockID, block.id);
  assert.equal((Date.parse(session.endsAt) - Date.parse(session.startedAt)) / 1000, 1800);
});
