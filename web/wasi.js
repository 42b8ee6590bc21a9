// The WASI calls rowsums.wasm makes, for a program whose standard streams
// are a terminal in this page (tests/modules/site.test.mjs holds them to
// what the module imports).  A read has to wait for the user, and a page cannot
// block, so rowsums.wasm is built with binaryen's Asyncify: the read unwinds
// the program's stack into memory and returns to run() below, which waits
// for the line and then rewinds the stack into the same read, now with the
// line.  That works in every browser the page's policy lets
// run it (README.md says which).

const SUCCESS = 0;
const EBADF = 8;
const ESPIPE = 70;
const CHARACTER_DEVICE = 2;
const RIGHTS_FD_READ = 1 << 1; // the low word of a 64-bit rights mask
const RIGHTS_FD_WRITE = 1 << 6;

// Asyncify's states, and room for the stack it saves: the few frames from
// main down to the read.
const UNWINDING = 1;
const REWINDING = 2;
const SAVED_STACK = 16384;

class Exit extends Error {
    constructor(status) {
        super(`exit ${status}`);
        this.status = status;
    }
}

// Runs the compiled program once, to its end.  read(max) resolves to at most
// max bytes of input, to no bytes at the end of the input, or to null when
// the run is interrupted; write(fd, bytes) takes what the program writes to
// stdout (1) or stderr (2).  Resolves to the exit status: 130 when
// interrupted, as a shell reports a program that SIGINT ended.
export async function run(program, { read, write }) {
    let exports;
    const view = () => new DataView(exports.memory.buffer);
    // The buffers an iovec array names, seen afresh: memory may have grown.
    const buffers = (iovs, count) => {
        const v = view();
        return Array.from(
            { length: count },
            (_, k) =>
                new Uint8Array(
                    exports.memory.buffer,
                    v.getUint32(iovs + 8 * k, true),
                    v.getUint32(iovs + 8 * k + 4, true),
                ),
        );
    };
    const stdio = (fd) => fd === 0 || fd === 1 || fd === 2;
    let waiting = null; // the read the program is unwound for
    let line = null; // what it resolved to, for the read being rewound into
    let saved = null; // where Asyncify keeps the unwound stack

    // The program's arguments: its name alone.
    const name = new TextEncoder().encode('rowsums\0');

    const wasi = {
        args_sizes_get(count, size) {
            const v = view();
            v.setUint32(count, 1, true);
            v.setUint32(size, name.length, true);
            return SUCCESS;
        },
        args_get(argv, buffer) {
            view().setUint32(argv, buffer, true);
            new Uint8Array(exports.memory.buffer, buffer, name.length).set(
                name,
            );
            return SUCCESS;
        },
        fd_close: (fd) => (stdio(fd) ? SUCCESS : EBADF),
        fd_fdstat_get(fd, stat) {
            if (!stdio(fd)) return EBADF;
            // A terminal: a character device that cannot seek.
            const v = view();
            v.setUint8(stat, CHARACTER_DEVICE);
            v.setUint16(stat + 2, 0, true);
            v.setUint32(
                stat + 8,
                fd === 0 ? RIGHTS_FD_READ : RIGHTS_FD_WRITE,
                true,
            );
            for (const at of [12, 16, 20]) v.setUint32(stat + at, 0, true);
            return SUCCESS;
        },
        fd_filestat_get(fd, stat) {
            if (!stdio(fd)) return EBADF;
            // The same terminal, with nothing else known of it: no device,
            // inode, size or times.
            new Uint8Array(exports.memory.buffer, stat, 64).fill(0);
            view().setUint8(stat + 16, CHARACTER_DEVICE);
            return SUCCESS;
        },
        fd_seek: (fd) => (stdio(fd) ? ESPIPE : EBADF),
        fd_write(fd, iovs, count, written) {
            if (fd !== 1 && fd !== 2) return EBADF;
            // One write, one piece, however many buffers it names.
            const parts = buffers(iovs, count);
            const total = parts.reduce((n, b) => n + b.length, 0);
            const bytes = new Uint8Array(total);
            let at = 0;
            for (const b of parts) {
                bytes.set(b, at);
                at += b.length;
            }
            write(fd, bytes);
            view().setUint32(written, total, true);
            return SUCCESS;
        },
        fd_read(fd, iovs, count, nread) {
            if (fd !== 0) return EBADF;
            if (exports.asyncify_get_state() === REWINDING) {
                exports.asyncify_stop_rewind();
                let at = 0;
                for (const b of buffers(iovs, count)) {
                    const n = Math.min(b.length, line.length - at);
                    b.set(line.subarray(at, at + n));
                    at += n;
                }
                view().setUint32(nread, at, true);
                return SUCCESS;
            }
            waiting = read(
                buffers(iovs, count).reduce((n, b) => n + b.length, 0),
            );
            // Where the stack is saved: a header (where the next frame
            // goes, where the room ends), then the room.  Taken at the first
            // read, once the program's constructors have set up its heap
            // (before them, malloc's memory would be handed out twice), and
            // never freed.
            if (saved === null) saved = exports.malloc(8 + SAVED_STACK);
            view().setUint32(saved, saved + 8, true);
            view().setUint32(saved + 4, saved + 8 + SAVED_STACK, true);
            exports.asyncify_start_unwind(saved);
            return SUCCESS; // not seen: the program unwinds
        },
        proc_exit(status) {
            throw new Exit(status);
        },
    };

    const instance = await WebAssembly.instantiate(program, {
        wasi_snapshot_preview1: wasi,
    });
    exports = instance.exports;
    try {
        for (;;) {
            exports._start(); // from the start, or rewinding into the read
            if (exports.asyncify_get_state() !== UNWINDING) return 0;
            exports.asyncify_stop_unwind();
            line = await waiting;
            if (line === null) return 130;
            exports.asyncify_start_rewind(saved);
        }
    } catch (e) {
        if (e instanceof Exit) return e.status;
        throw e;
    }
}
