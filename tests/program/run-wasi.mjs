// Runs a WASI program under node's own WASI, on this process's standard
// streams, with its arguments and its exit status: how the tests start
// rowsums.wasm.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const wasi = new WASI({
    version: 'preview1',
    args: ['rowsums', ...process.argv.slice(3)],
    returnOnExit: true,
});
const program = await WebAssembly.compile(await readFile(process.argv[2]));
const instance = await WebAssembly.instantiate(program, {
    wasi_snapshot_preview1: wasi.wasiImport,
});
process.exitCode = wasi.start(instance);
