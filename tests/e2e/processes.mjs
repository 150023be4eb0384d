// The app's processes as the system sees them, found by the temporary home that only one
// session's app and its web processes have in their environment.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';

function readOr(file, fallback) {
  try {
    return readFileSync(file);
  } catch {
    return fallback;
  }
}

// The processes of the session whose home is `home`: { app, web: [pids], network: [pids] }.
export function sessionProcesses(home) {
  const found = { app: null, web: [], network: [] };
  const marker = `HOME=${home}\0`;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const environ = readOr(`/proc/${name}/environ`, Buffer.alloc(0)).toString('latin1');
    if (!environ.includes(marker)) continue;
    const stat = readOr(`/proc/${name}/stat`, Buffer.alloc(0)).toString('latin1');
    if (/ [ZX] /.test(stat.slice(stat.lastIndexOf(')')))) continue; // ended, not yet reaped
    const command = readOr(`/proc/${name}/comm`, Buffer.alloc(0)).toString('latin1').trim();
    const pid = Number(name);
    if (command.startsWith('quorvane-deskto')) found.app = pid;
    else if (command.startsWith('WebKitWebProces')) found.web.push(pid);
    else if (command.startsWith('WebKitNetworkPr')) found.network.push(pid);
  }
  return found;
}

// Open descriptors of a process right now (0 once it has ended).
export function openFiles(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    return 0;
  }
}

// Sets the soft and the hard limit of open files of a running process.
export function limitOpenFiles(pid, limit) {
  execFileSync('prlimit', [`--pid=${pid}`, `--nofile=${limit}:${limit}`]);
}

// Samples the open descriptors of `pids` every few milliseconds until stopped; stop() answers the
// peak of each.
export function sampleOpenFiles(pids) {
  const peaks = Object.fromEntries(pids.map((pid) => [pid, openFiles(pid)]));
  const timer = setInterval(() => {
    for (const pid of pids) peaks[pid] = Math.max(peaks[pid], openFiles(pid));
  }, 5);
  return {
    stop() {
      clearInterval(timer);
      for (const pid of pids) peaks[pid] = Math.max(peaks[pid], openFiles(pid));
      return peaks;
    },
  };
}
