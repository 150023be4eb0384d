#!/usr/bin/env node
// Starts the stand-in service on 127.0.0.1. The first line on standard output is
// "listening http://127.0.0.1:<port>"; the process runs until it gets SIGINT or SIGTERM.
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

const service = createStandInService({ accessTokenLifetime: lifetime });
const base = await service.listen(port);
// One write, so a reader that sees the first line sees the second too.
process.stdout.write(`listening ${base}\nclient id ${service.clientId}\n`);

const stop = () => service.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
