// A desktop of a test's own, for a browser it drives on a display: an X
// server (Xvfb), a session bus that starts only the accessibility bus and
// the settings' store, and a folder for its home and runtime files.  What
// is started on it goes into a process group of its own, and close() ends
// every group, the last started first, whatever the test did, then takes
// the folder away: nothing of it is left running.  Used by WebKit
// (webkit.mjs) and the screen reader's test.
import { spawn } from 'node:child_process';
import {
    copyFileSync,
    mkdirSync,
    mkdtempSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// The first line a child writes to the given stream.
const firstLine = (stream, what) =>
    new Promise((resolve, reject) => {
        let got = '';
        stream.on('data', (d) => {
            got += d;
            if (got.includes('\n')) resolve(got.split('\n')[0].trim());
        });
        stream.on('end', () => reject(new Error(`${what} did not start`)));
    });

// A session bus that starts only the accessibility bus and the settings'
// store, whatever else the machine has: a browser asks the desktop portal
// for its settings, and the document portal that it starts mounts a FUSE
// file system in the runtime folder, which then cannot be taken away.
function busConfig(work) {
    const services = join(work, 'services');
    mkdirSync(services);
    for (const name of ['org.a11y.Bus.service', 'ca.desrt.dconf.service'])
        try {
            copyFileSync(
                join('/usr/share/dbus-1/services', name),
                join(services, name),
            );
        } catch {
            // not installed: nothing asks for it then
        }
    const config = join(work, 'bus.conf');
    writeFileSync(
        config,
        '<busconfig><type>session</type>' +
            `<listen>unix:dir=${work}</listen>` +
            `<servicedir>${services}</servicedir>` +
            '<policy context="default"><allow send_destination="*" eavesdrop="true"/>' +
            '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>',
    );
    return config;
}

export async function desktop() {
    const work = mkdtempSync(join(tmpdir(), 'rowsums-desktop-'));
    const home = join(work, 'home');
    // What runs on it: its display and bus, and a home of its own.
    const env = {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: join(home, '.config'),
        XDG_RUNTIME_DIR: join(work, 'run'),
    };
    mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
    mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
    const children = [];

    // Starts command on the desktop, in a process group of its own, with
    // its environment (env, as it is when it starts) and stdio ignored
    // unless options say otherwise.
    function start(command, args, options = {}) {
        const child = spawn(command, args, {
            env,
            stdio: 'ignore',
            ...options,
            detached: true,
        });
        child.ended = new Promise((resolve) => child.on('exit', resolve));
        children.push(child);
        return child;
    }

    async function close() {
        for (const child of children.reverse()) {
            try {
                process.kill(-child.pid, 'SIGTERM');
            } catch {
                continue; // gone already, and its group with it
            }
            if (child.exitCode === null && child.signalCode === null)
                await child.ended;
        }
        rmSync(work, { recursive: true, force: true });
    }

    try {
        const x = start(
            'Xvfb',
            [
                '-displayfd',
                '3',
                '-screen',
                '0',
                '1280x1024x24',
                '-nolisten',
                'tcp',
            ],
            { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
        );
        env.DISPLAY = `:${await firstLine(x.stdio[3], 'Xvfb')}`;
        const bus = start(
            'dbus-daemon',
            [
                `--config-file=${busConfig(work)}`,
                '--nofork',
                '--print-address=1',
            ],
            { stdio: ['ignore', 'pipe', 'ignore'] },
        );
        env.DBUS_SESSION_BUS_ADDRESS = await firstLine(
            bus.stdout,
            'dbus-daemon',
        );
    } catch (e) {
        await close();
        throw e;
    }
    return { work, home, env, start, close };
}
