// End to end: the official MCP client library drives the real halvenmoor-mcp,
// which carries tool calls over the control socket to a stand-in app that
// answers with canned replies.
//
//   node connector-e2e.mjs <path to halvenmoor-mcp> <path to halvenmoor-fake-control>

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [connector, fakeControl] = process.argv.slice(2);
if (!connector || !fakeControl) {
  console.error('usage: node connector-e2e.mjs <halvenmoor-mcp> <halvenmoor-fake-control>');
  process.exit(2);
}

const toolNames = [
  'get_status', 'list_blocks', 'get_stats', 'create_block', 'add_to_block',
  'turn_on_block', 'set_lock', 'list_sessions', 'start_session', 'list_installed_apps',
];

// A private home, so the socket and anything else land in a temporary folder.
const home = mkdtempSync(path.join(tmpdir(), 'hm-e2e-'));
const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data') };
let app;

before(async () => {
  app = spawn(fakeControl, [], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    app.stdout.once('data', (line) => (String(line).startsWith('listening ') ? resolve() : reject(new Error(line))));
    app.once('exit', (code) => reject(new Error(`the stand-in app exited with ${code}`)));
  });
});

after(async () => {
  if (app && app.exitCode === null) {
    const exited = new Promise((resolve) => app.once('exit', resolve));
    app.kill('SIGTERM');
    await exited;
  }
  rmSync(home, { recursive: true, force: true });
});

test('handshake, tool list and tool calls through the real client', async () => {
  const transport = new StdioClientTransport({ command: connector, args: [], env, stderr: 'pipe' });
  const client = new Client({ name: 'halvenmoor-e2e', version: '1.0.0' });
  await client.connect(transport);
  try {
    assert.deepEqual(client.getServerVersion(), { name: 'halvenmoor', title: 'Halven Moor', version: '1.3.2' });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    assert.match(client.getInstructions(), /^Halven Moor's connector can only look, add and tighten\./);

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), toolNames);
    for (const tool of tools) {
      assert.equal(tool.inputSchema.type, 'object');
      assert.equal(tool.inputSchema.additionalProperties, false);
    }

    const args = { block: 'Work', sites: ['example.com', 'example.com/shorts'] };
    const added = await client.callTool({ name: 'add_to_block', arguments: args });
    assert.equal(added.isError, false);
    assert.deepEqual(JSON.parse(added.content[0].text), { tool: 'add_to_block', arguments: args });

    const refused = await client.callTool({ name: 'delete_block', arguments: { block: 'Work' } });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text,
      "Claude can only add and tighten, so it can't delete a block. Do that in the Halven Moor app.");

    await client.ping();
  } finally {
    await client.close();
  }
});

test('standard output carries nothing but protocol lines', async () => {
  const child = spawn(connector, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  const lines = [
    { jsonrpc: '2.0', id: 1, method: 'initialize', params: { protocolVersion: '2025-03-26' } },
    { jsonrpc: '2.0', method: 'notifications/initialized' },
    { jsonrpc: '2.0', id: 2, method: 'tools/list' },
    { jsonrpc: '2.0', id: 3, method: 'tools/call', params: { name: 'get_status' } },
  ].map((message) => JSON.stringify(message));
  child.stdin.end(`${lines.join('\n')}\nnot json\n   \n`);
  const code = await new Promise((resolve) => child.once('exit', resolve));
  assert.equal(code, 0);

  const replies = out.split('\n');
  assert.equal(replies.pop(), '');
  const parsed = replies.map((line) => JSON.parse(line));
  assert.deepEqual(parsed.map((reply) => reply.id), [1, 2, 3, null]);
  assert.ok(parsed.every((reply) => reply.jsonrpc === '2.0'));
  assert.equal(parsed[0].result.protocolVersion, '2025-03-26');
  assert.equal(parsed[3].error.code, -32700);
});

test('a line over 1 MiB is refused and the next one is still answered', async () => {
  const child = spawn(connector, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  const ping = JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'ping' });
  child.stdin.end(`${' '.repeat(2 * 1024 * 1024)}${ping}\n${ping}\n`);
  const code = await new Promise((resolve) => child.once('exit', resolve));
  assert.equal(code, 0);
  assert.deepEqual(out.split('\n').filter(Boolean).map((line) => JSON.parse(line)), [
    { error: { code: -32600, message: 'Invalid request' }, id: null, jsonrpc: '2.0' },
    { id: 1, jsonrpc: '2.0', result: {} },
  ]);
});

test('a client that stops reading ends the connector with status 0', async () => {
  const child = spawn(connector, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  child.stdin.on('error', () => {});
  child.stdout.destroy();
  // Input stays open: only the failed write can end it.
  child.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'ping' })}\n`);
  const [code, signal] = await new Promise((resolve) => child.once('exit', (...end) => resolve(end)));
  child.stdin.destroy();
  assert.equal(signal, null);
  assert.equal(code, 0);
});
