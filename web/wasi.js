// The eight WASI calls rowsums.wasm makes, for a program whose standard
// streams are a terminal in this page.  Reading suspends the program, not the
// page, until the user has typed a line: JSPI (WebAssembly.Suspending and
// WebAssembly.promising) turns the read's promise into a wait inside wasm.
// The WASI shims on npm read synchronously, which would block the page.

const SUCCESS = 0;
const EBADF = 8;
const ESPIPE = 70;
const CHARACTER_DEVICE = 2;
const RIGHTS_FD_READ = 1n << 1n;
const RIGHTS_FD_WRITE = 1n << 6n;

class Exit extends Error {
    constructor(status) {
        super(`exit ${status}`);
        this.status = status;
    }
}

export const supported = 'Suspending' in WebAssembly && 'promising' in WebAssembly;

// Runs the compiled program once, to its end.  read(max) resolves to at most
// max bytes of input, and to no bytes at the end of the input; write(fd,
// bytes) takes what the program writes to stdout (1) or stderr (2).
// Resolves to the exit status.
export async function run(program, { read, write }) {
    let memory;
    const view = () => new DataView(memory.buffer);
    // The buffers an iovec array names, seen afresh: memory may have grown.
    const buffers = (iovs, count) => {
        const v = view();
        return Array.from({ length: count }, (_, k) =>
            new Uint8Array(memory.buffer, v.getUint32(iovs + 8 * k, true),
                           v.getUint32(iovs + 8 * k + 4, true)));
    };
    const stdio = (fd) => fd === 0 || fd === 1 || fd === 2;

    const wasi = {
        environ_sizes_get(count, size) {
            view().setUint32(count, 0, true);
            view().setUint32(size, 0, true);
            return SUCCESS;
        },
        environ_get: () => SUCCESS,
        fd_close: (fd) => (stdio(fd) ? SUCCESS : EBADF),
        fd_fdstat_get(fd, stat) {
            if (!stdio(fd))
                return EBADF;
            // A terminal: a character device that cannot seek.
            const v = view();
            v.setUint8(stat, CHARACTER_DEVICE);
            v.setUint16(stat + 2, 0, true);
            v.setBigUint64(stat + 8, fd === 0 ? RIGHTS_FD_READ : RIGHTS_FD_WRITE, true);
            v.setBigUint64(stat + 16, 0n, true);
            return SUCCESS;
        },
        fd_seek: (fd) => (stdio(fd) ? ESPIPE : EBADF),
        fd_write(fd, iovs, count, written) {
            if (fd !== 1 && fd !== 2)
                return EBADF;
            let total = 0;
            for (const b of buffers(iovs, count)) {
                write(fd, b.slice());
                total += b.length;
            }
            view().setUint32(written, total, true);
            return SUCCESS;
        },
        fd_read: new WebAssembly.Suspending(async (fd, iovs, count, nread) => {
            if (fd !== 0)
                return EBADF;
            const max = buffers(iovs, count).reduce((n, b) => n + b.length, 0);
            const data = await read(max);
            let at = 0;
            for (const b of buffers(iovs, count)) {
                const n = Math.min(b.length, data.length - at);
                b.set(data.subarray(at, at + n));
                at += n;
            }
            view().setUint32(nread, at, true);
            return SUCCESS;
        }),
        proc_exit(status) {
            throw new Exit(status);
        },
    };

    const instance = await WebAssembly.instantiate(program, { wasi_snapshot_preview1: wasi });
    memory = instance.exports.memory;
    try {
        await WebAssembly.promising(instance.exports._start)();
        return 0;
    } catch (e) {
        if (e instanceof Exit)
            return e.status;
        throw e;
    }
}
