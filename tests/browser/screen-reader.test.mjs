// The page as a blind user hears it: Orca, a real screen reader, on a
// private X display (Xvfb), session bus and accessibility bus, its speech
// written to a file by speech-dispatcher's generic module, and the browser
// (ROWSUMS_ENGINE: chromium or firefox) showing ROWSUMS_SITE.  One README
// session and one bad entry; the test reads what was said.  Utterances come
// in the order speech-dispatcher writes them, which is not always the order
// they were spoken, so every check counts rather than follows an order.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
    copyFileSync,
    mkdirSync,
    mkdtempSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { chromium, firefox } from './browsers.mjs';
import { serve } from './host.mjs';
import { prompts } from './page.mjs';
import { words } from '../../web/words.js';

const site = process.env.ROWSUMS_SITE;
const engine = process.env.ROWSUMS_ENGINE;
const patience = 30000;
const needs = ['Xvfb', 'dbus-daemon', 'orca', 'speech-dispatcher'];
const missing = needs.filter(
    (c) => spawnSync('sh', ['-c', `command -v ${c}`]).status !== 0,
);

const work = mkdtempSync(join(tmpdir(), 'rowsums-orca-'));
const spoken = join(work, 'speech');
const home = join(work, 'home');
const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_RUNTIME_DIR: join(work, 'run'),
    GNOME_ACCESSIBILITY: '1',
    ACCESSIBILITY_ENABLED: '1',
};
const children = [];
let host, browser, page, reader; // reader: Orca's process

// Each utterance ends in a record separator of its own, and starts with
// the language it was asked to be spoken in and a tab.  Its text comes as
// it was handed to the speech engine, line ends and all (raw), and with
// its whitespace as single spaces.
const speech = () =>
    readFileSync(spoken, 'utf8')
        .split('\x1e\n')
        .map((u) => {
            const [language, ...text] = u.split('\t');
            const raw = text.join('\t').trim();
            return [language.trim(), raw.replace(/\s+/g, ' '), raw];
        })
        .filter(([, text]) => text);
const utterances = () => speech().map(([, text]) => text);
// Speech engines read an utterance of several lines line by line, and
// speech-dispatcher's modules may read such a one again from its second
// line: the page hands Orca none.
function noLineEnds() {
    const broken = speech()
        .map(([, , raw]) => raw)
        .filter((raw) => raw.includes('\n'));
    assert.deepEqual(broken, [], 'utterances with a line end in them');
}
// What a failed check tells of them.
const told = (list) => `Orca said: ${list.join(' | ')}`;

// Waits until Orca has said text, within an utterance, or else one of
// alone, as an utterance of its own; counting from utterance since.
async function heard(text, { alone = [], since = 0 } = {}) {
    const until = Date.now() + patience;
    const said = (u) => u.includes(text) || alone.includes(u);
    while (!utterances().slice(since).some(said)) {
        if (Date.now() > until)
            assert.fail(
                `Orca did not say "${text}". ${told(utterances())}` +
                    (await why()),
            );
        await new Promise((resolve) => setTimeout(resolve, 100)); // Orca's file is polled: it tells of nothing
    }
}

// What a check that Orca did not say something tells besides: whether
// Orca is still there, and what the page shows.
async function why() {
    let more = '';
    if (reader && (reader.exitCode !== null || reader.signalCode !== null))
        more +=
            `\nOrca ended (${reader.signalCode ?? reader.exitCode}): an Orca ` +
            'starting kills every other Orca of its user.';
    const shows = await page
        ?.evaluate(() => document.getElementById('terminal').textContent)
        .catch((e) => `(${e.message})`);
    if (shows !== undefined)
        more += `\nThe page shows: ${JSON.stringify(shows)}`;
    return more;
}

function start(command, args, options = {}) {
    const child = spawn(command, args, {
        env,
        detached: true,
        stdio: 'ignore',
        ...options,
    });
    children.push(child);
    return child;
}

// A session bus that starts only the accessibility bus and the settings'
// store, whatever else the machine has: a browser asks the desktop portal
// for its settings, and the document portal that it starts mounts a FUSE
// file system in the runtime folder, which then cannot be taken away.
function busConfig() {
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

// The first line a child writes to the given stream.
const firstLine = (stream) =>
    new Promise((resolve) => {
        let got = '';
        stream.on('data', (d) => {
            got += d;
            if (got.includes('\n')) resolve(got.split('\n')[0].trim());
        });
    });

before(async () => {
    if (missing.length) return;
    mkdirSync(join(env.XDG_CONFIG_HOME, 'speech-dispatcher', 'modules'), {
        recursive: true,
    });
    mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
    writeFileSync(spoken, '');
    // Speech to a file, and sound to nowhere.
    const config = join(env.XDG_CONFIG_HOME, 'speech-dispatcher');
    writeFileSync(
        join(config, 'speechd.conf'),
        'AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n' +
            'LanguageDefaultModule "en" "file"\nLanguageDefaultModule "fa" "file"\n' +
            'AudioOutputMethod "libao"\n',
    );
    writeFileSync(
        join(config, 'modules', 'file.conf'),
        `GenericExecuteSynth "printf '%s\\\\t%s\\\\036\\\\n' $LANGUAGE \\'$DATA\\' >> ${spoken}"\n` +
            'GenericMaxChunkLength 100000\nGenericDelimiters "\\036"\n' +
            'AddVoice "en" "MALE1" "file"\nGenericLanguage "en" "en" "utf-8"\n' +
            'AddVoice "fa" "MALE1" "file"\nGenericLanguage "fa" "fa" "utf-8"\n',
    );
    writeFileSync(join(home, '.libao'), 'default_driver=null\n');
    // Orca reads a page from the top as it loads, until the user presses a
    // key; the test's keys reach the browser without passing Orca, so that
    // reading would run on over the whole dialogue.
    const orca = join(home, '.local', 'share', 'orca');
    mkdirSync(orca, { recursive: true });
    writeFileSync(
        join(orca, 'user-settings.conf'),
        JSON.stringify({
            general: { sayAllOnLoad: false },
            pronunciations: {},
            keybindings: {},
            profiles: { default: { profile: ['Default', 'default'] } },
        }),
    );

    const x = start(
        'Xvfb',
        ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
    );
    env.DISPLAY = `:${await firstLine(x.stdio[3])}`;
    const bus = start(
        'dbus-daemon',
        [`--config-file=${busConfig()}`, '--nofork', '--print-address=1'],
        {
            stdio: ['ignore', 'pipe', 'ignore'],
        },
    );
    env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus.stdout);
    reader = start('orca', ['--replace']);
    await heard('Screen reader on');

    host = await serve(site);
    const launch = engine === 'firefox' ? firefox() : chromium();
    // Opened with the page, as from a link: a browser started on a blank
    // page and sent to the page later may leave the keyboard's focus in its
    // address bar, and then the page's own focus never reaches Orca.
    launch.args = [
        ...(launch.args ?? []),
        ...(engine === 'firefox' ? [] : ['--force-renderer-accessibility']),
        host.origin,
    ];
    browser = await puppeteer.launch({ headless: false, env, ...launch });
    [page] = await browser.pages();
    page.setDefaultTimeout(patience);
});

after(async () => {
    await browser?.close();
    host?.server.close();
    // speech-dispatcher, which Orca started, goes by its pid file; Orca, the
    // buses and the display with their process groups.
    try {
        const pid = readFileSync(
            join(
                env.XDG_RUNTIME_DIR,
                'speech-dispatcher/pid/speech-dispatcher.pid',
            ),
            'utf8',
        );
        process.kill(Number(pid), 'SIGTERM');
    } catch {
        // it never started
    }
    for (const child of children.reverse())
        try {
            process.kill(-child.pid, 'SIGTERM');
        } catch {
            // gone already
        }
    rmSync(work, { recursive: true, force: true });
});

// The prompts as speech has them, without the space at their end.
const asked = prompts.map((s) => s.trim());
const count = (list, text) => list.filter((u) => u.includes(text)).length;
const entries = ['12', '-5', '7', '30'];

// What is typed is heard with the prompt it answers, if with one: the line
// being typed is no news of the log's, told with whatever prompt the line
// is labelled with by the time Orca gets to it.  typed are the entries of
// the run that list heard, from the first.
function typedWithItsPrompt(list, typed) {
    const wrong = list.filter((u) => {
        const m = /^(satr \d sotoon \d ra vared konid :) (\S+)$/.exec(u);
        const k = m && asked.indexOf(m[1]);
        // "entry." is the field's name and role, as it gets the focus.
        if (!m || m[2] === 'entry.') return false;
        return k < 0 || !typed[k]?.startsWith(m[2]);
    });
    assert.deepEqual(wrong, [], 'heard with another prompt');
}

test(
    `${engine}: each piece once, in words, and errors as errors`,
    { skip: missing.length ? `needs ${missing.join(', ')}` : false },
    async (t) => {
        await heard(asked[0]);
        for (const [k, entry] of entries.entries()) {
            await page.keyboard.type(entry);
            await page.keyboard.press('Enter');
            await heard(k < 3 ? asked[k + 1] : 'majmooe satr dovom: 37');
        }
        // Each prompt, each entry with it, the matrix, the sums, the status.
        // (Chromium reads an entry back with its line, Firefox on its own.)
        for (const [k, entry] of entries.entries())
            await heard(`${asked[k]} ${entry}`, { alone: [entry] });
        for (const line of ['matris morede nazar :', '12 -5', '7 30'])
            await heard(line);
        await heard(words.en.ended(0));
        // What else Orca says of it comes in no order and with no signal
        // that it is done: a second is the time given to say it twice.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const session = utterances();
        assert.equal(count(session, 'majmooe satr aval : 7'), 1, told(session));
        assert.equal(
            count(session, 'majmooe satr dovom: 37'),
            1,
            told(session),
        );
        // Heard piece by piece: no utterance re-reads what came before it.
        for (const u of session)
            assert.ok(
                asked.filter((q) => u.includes(q)).length <= 1,
                `re-read: "${u}"`,
            );
        // The first prompt as the line's label and from the log, no more.
        assert.ok(session.filter((u) => u === asked[0]).length <= 2);
        noLineEnds();
        typedWithItsPrompt(session, entries);

        await page.click('#again');
        await heard(asked[0], { since: session.length });
        await page.keyboard.type('x');
        await page.keyboard.press('Enter');
        const since = { since: session.length };
        await heard(words.en.ended(1), since);
        const error = 'rowsums: satr 1 sotoon 1: adad-e sahih nist';
        await heard(error, since);
        // Again a second, for Orca to say anything of it twice.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const bad = utterances().slice(session.length);
        assert.equal(count(bad, error), 1, told(bad));
        // The hint of what is no number, as the x was typed: once.
        assert.equal(count(bad, words.en.notNumber), 1, told(bad));
        noLineEnds();
        typedWithItsPrompt(bad, ['x']);
        // Firefox speaks the mark beside the line as its word; Chromium
        // gives Orca the line without it, though its tree has the word.
        if (engine === 'firefox')
            assert.ok(
                count(bad, `error:${error}`) + count(bad, `error: ${error}`) ===
                    1,
            );

        // In Persian: the status is asked in Persian.
        const inPersian = utterances().length;
        await page.click('#language');
        await page.click('#again');
        await heard(asked[0], { since: inPersian });
        await page.keyboard.type('x');
        await page.keyboard.press('Enter');
        const persian = words.fa.ended(1);
        await heard(persian, { since: inPersian });
        // The language each was asked in, for the log: Orca 43 asks for its
        // default voice's, whatever the text's.
        for (const [language, text] of speech().slice(inPersian))
            if (text.includes(persian)) t.diagnostic(`${language}: ${text}`);
    },
);
