// Runs of rowsums.wasm through web/session.js, as the page makes them but
// with no page: what a run is handed, what it writes to each stream, how
// it ends, and a run replaced by the next.  ROWSUMS_PROGRAM names the
// program.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { give, interrupt, run, state } from '../../web/session.js';
import { ended, failed, prompts, shown } from '../browser/page.mjs';

const program = new WebAssembly.Module(
    readFileSync(process.env.ROWSUMS_PROGRAM),
);

// A run started, what it wrote so far, by stream, and a wait until its
// standard output ends in a text.
// Each piece it showed is kept too, as [kind, text].
function started() {
    const wrote = { 1: '', 2: '' };
    const pieces = [];
    const waits = [];
    const done = run(program, (text, kind) => {
        pieces.push([kind, text]);
        wrote[kind === 'stderr' ? 2 : 1] += text;
        for (const w of waits) if (wrote[1].endsWith(w.text)) w.resolve();
    });
    const until = (text) =>
        new Promise((resolve) => {
            if (wrote[1].endsWith(text)) resolve();
            else waits.push({ text, resolve });
        });
    return { wrote, pieces, done, until };
}

test('the README session: its lines in, the matrix and sums out', async () => {
    const { wrote, done } = started();
    for (const line of ['12', '-5', '7', '30']) give(`${line}\n`);
    assert.equal(await done, 0);
    assert.equal(wrote[1], prompts.join('') + shown([12, -5, 7, 30], 7, 37));
    assert.equal(wrote[2], '');
});

test('the end of the input after two entries', async () => {
    const { wrote, done } = started();
    give('1 2');
    give();
    assert.equal(await done, 1);
    assert.equal(wrote[1], prompts.join('') + shown([1, 2, 0, 0], 3, 0));
    assert.equal(wrote[2], failed(2, 1, ended));
});

test('an interrupt while it waits: 130, and nothing more written', async () => {
    const { wrote, done, until } = started();
    give('4\n');
    await until(prompts[1]);
    interrupt();
    assert.equal(await done, 130);
    assert.equal(wrote[1], prompts[0] + prompts[1]);
});

test('a run started again: the one before shows nothing more', async () => {
    const first = started();
    const second = started();
    assert.equal(state(), 'running');
    give('5 6 7 8\n');
    assert.equal(await first.done, undefined);
    assert.equal(state(), 'running'); // the second
    assert.equal(await second.done, 0);
    assert.equal(state(), 'ended');
    assert.deepEqual(first.pieces, []);
    assert.equal(
        second.wrote[1],
        prompts.join('') + shown([5, 6, 7, 8], 11, 15),
    );
});

// What a run writes before it next waits is one piece: each prompt, and
// after the last entry the matrix and the sums, written in four writes.
// Once it has ended no run is going on, and what is given then goes
// nowhere.
test('a run ended: its pieces, and no run going on', async () => {
    const { pieces, done, until } = started();
    assert.equal(state(), 'running');
    for (const [k, entry] of ['1', '2', '3', '4'].entries()) {
        await until(prompts[k]);
        give(`${entry}\n`);
    }
    assert.equal(await done, 0);
    assert.deepEqual(pieces, [
        ...prompts.map((p) => ['stdout', p]),
        ['stdout', shown([1, 2, 3, 4], 3, 7)],
    ]);
    assert.equal(state(), 'ended');
    give('5\n');
    give();
    interrupt();
    assert.equal(state(), 'ended');
});
