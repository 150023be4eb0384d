#!/usr/bin/env node
// Starts the stand-in service on 127.0.0.1. The first line on standard output is
// "listening http://127.0.0.1:<port>"; the process runs until it gets SIGINT or SIGTERM.
// QUORVANE_STAND_IN_MONITORS=<n> adds n generated monitored pages to the seed workspace (for
// scale runs of the Monitored Pages screen, e.g. 5000).
import { parseArgs } from 'node:util';
import { createStandInService } from './server.mjs';

const usage = 'usage: stand-in-service [--port N] [--token-lifetime SECONDS]';
let values;
try {
  ({ values } = parseArgs({
    options: { port: { type: 'string', default: '0' }, 'token-lifetime': { type: 'string' }, help: { type: 'boolean' } },
  }));
} catch (error) {
  console.error(`${error.message}\n${usage}`);
  process.exit(2);
}
if (values.help) {
  console.log(usage);
  process.exit(0);
}
const port = Number(values.port);
const lifetime = values['token-lifetime'] === undefined ? undefined : Number(values['token-lifetime']);
if (!Number.isInteger(port) || port < 0 || port > 65535 || (lifetime !== undefined && (!Number.isInteger(lifetime) || lifetime < 1))) {
  console.error(usage);
  process.exit(2);
}

const monitorText = process.env.QUORVANE_STAND_IN_MONITORS ?? '0';
const monitorCount = /^\d{1,6}$/.test(monitorText) ? Number(monitorText) : NaN;
if (!Number.isInteger(monitorCount)) {
  console.error('QUORVANE_STAND_IN_MONITORS must be a whole number of pages.');
  process.exit(2);
}

const service = createStandInService({ accessTokenLifetime: lifetime, monitorCount });
const base = await service.listen(port);
// One write, so a reader that sees the first line sees the second too.
process.stdout.write(`listening ${base}\nclient id ${service.clientId}\n`);

const stop = () => service.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
