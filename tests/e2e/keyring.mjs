// A private Secret Service for one test run: its own D-Bus session bus with an unlocked
// gnome-keyring, under a temporary HOME, so that the app's saved sign-in never touches the user's
// keyring. The session runs in its own process group and is torn down with it.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

const SESSION_SCRIPT = `
set -u
printf '%s' e2e-keyring | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
if ! gdbus wait --session --timeout 10 org.freedesktop.secrets; then
  echo "keyring: the Secret Service did not start" >&2
  kill "$daemon" 2>/dev/null
  exit 1
fi
echo "bus $DBUS_SESSION_BUS_ADDRESS"
# Held open by the test; the session ends when the test closes standard input.
cat >/dev/null
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
`;

// The temporary home holds the keyring files, the app's data folder and Downloads.
export function makeTemporaryHome() {
  const home = mkdtempSync(join(tmpdir(), 'quorvane-e2e-'));
  const env = { HOME: home };
  for (const [name, sub] of [['XDG_RUNTIME_DIR', 'run'], ['XDG_DATA_HOME', '.local/share'], ['XDG_CACHE_HOME', '.cache'], ['XDG_CONFIG_HOME', '.config']]) {
    env[name] = join(home, sub);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  return { home, env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

export async function startPrivateKeyring(homeEnv) {
  const env = { ...process.env, ...homeEnv };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn('dbus-run-session', ['--', 'bash', '-c', SESSION_SCRIPT], {
    env,
    detached: true,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const address = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('keyring: no session bus within 15 s')), 15000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /^bus (.+)$/m.exec(text);
      if (match) {
        clearTimeout(timer);
        // The bus daemon inherits this pipe; let go of it so it cannot hold the test open.
        child.stdout.destroy();
        resolve(match[1]);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`keyring: session ended early (${code})`));
    });
  });
  const sessionEnv = { ...homeEnv, DBUS_SESSION_BUS_ADDRESS: address };
  return {
    env: sessionEnv,
    // secret-tool inside the private session; an empty answer is an absent item.
    async lookup(attributes) {
      const args = ['lookup', ...Object.entries(attributes).flat()];
      try {
        const { stdout } = await run('secret-tool', args, { env: { ...process.env, ...sessionEnv } });
        return stdout;
      } catch (error) {
        if (error.code === 1) return null;
        throw error;
      }
    },
    async stop() {
      child.stdin.end();
      let timer;
      const timeout = new Promise((resolve) => (timer = setTimeout(resolve, 5000, 'timeout')));
      const outcome = await Promise.race([exited, timeout]);
      clearTimeout(timer);
      if (outcome === 'timeout') {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {}
        await exited;
      }
    },
  };
}
