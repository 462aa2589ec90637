// Serves a program to a real browser, as a web terminal does, and drives
// the browser: Debian's chromium, headless, through puppeteer-core, with
// xterm.js as the terminal on a page of our own, and a websocket from the
// page to the program's pseudo-terminal (pty_bridge).
//
// Usage: node drive.mjs BRIDGE PROGRAM FOLDER
//
// Reads one command a line on standard input and answers each with one
// line on standard output (`cells` with 25 more):
//   open                   a new tab; the program starts: "opened PID"
//   press KEY              a key as puppeteer names it (Enter, Space, ...)
//   type TEXT              typed into the page
//   wait ROW COL TEXT      until the terminal shows TEXT there (1-based)
//   cells                  the screen from xterm.js's own buffer, settled
//   close                  closes the tab
//   status                 the program's wait status, once it has ended
//   repeats                how many repeats (REP, CSI n b) the program sent
//   quit                   closes the browser and ends
// An answer is "ok ..." or "error ...". Where the browser cannot start,
// the first answer is "skip REASON".
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const chromium = '/usr/bin/chromium';
const [bridgePath, programPath, folder] = process.argv.slice(2);

function answer(line) {
    process.stdout.write(`${line}\n`);
}

function skip(reason) {
    answer(`skip ${reason.replace(/\s+/g, ' ')}`);
    process.exit(0);
}

if (!bridgePath || !programPath || !folder) {
    answer('error usage: node drive.mjs BRIDGE PROGRAM FOLDER');
    process.exit(2);
}
if (!existsSync(chromium)) skip(`${chromium} is not installed (scripts/deps.sh test installs it)`);

let puppeteer;
let WebSocketServer;
try {
    puppeteer = (await import('puppeteer-core')).default;
    ({ WebSocketServer } = await import('ws'));
} catch (error) {
    skip(`the npm packages are not installed in ${here} (scripts/deps.sh test installs them): ${error.message}`);
}

const files = {
    '/': [join(here, 'page.html'), 'text/html'],
    '/xterm.js': [join(here, 'node_modules/@xterm/xterm/lib/xterm.js'), 'text/javascript'],
    '/xterm.css': [join(here, 'node_modules/@xterm/xterm/css/xterm.css'), 'text/css'],
};
const server = createServer((request, response) => {
    const file = files[request.url];
    if (!file) {
        response.writeHead(404).end();
        return;
    }
    response.writeHead(200, { 'Content-Type': file[1] });
    createReadStream(file[0]).pipe(response);
});

// One program a connection, as a web terminal starts one a tab.
const sessions = [];
const sockets = new WebSocketServer({ server, path: '/pty' });
sockets.on('connection', (socket) => {
    const bridge = spawn(bridgePath, [programPath], { cwd: folder, stdio: ['pipe', 'pipe', 'pipe'] });
    const session = { pid: 0, status: null, waiters: [], written: '' };
    sessions.push(session);
    let errors = '';
    bridge.stderr.on('data', (data) => {
        errors += data.toString();
        for (let end; (end = errors.indexOf('\n')) >= 0; errors = errors.slice(end + 1)) {
            const [word, value] = errors.slice(0, end).split(' ');
            if (word === 'pid') session.pid = Number(value);
            if (word === 'exit') session.status = Number(value);
            for (const wake of session.waiters.splice(0)) wake();
        }
    });
    bridge.stdout.on('data', (data) => {
        session.written += data.toString('latin1');
        socket.send(data);
    });
    bridge.on('close', () => socket.close());
    bridge.stdin.on('error', () => {});
    socket.on('message', (data) => bridge.stdin.write(data));
    // The tab went away: the bridge closes the program's terminal.
    socket.on('close', () => bridge.stdin.end());
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

const profile = mkdtempSync(join(tmpdir(), 'cemenu-chromium-'));
let browser;
try {
    browser = await puppeteer.launch({
        executablePath: chromium,
        headless: true,
        userDataDir: profile,
        args: [
            // Root has no user namespaces for the sandbox in a container.
            ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
            '--disable-dev-shm-usage',
            // Nothing but this machine is ever asked for.
            '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
            '--no-proxy-server',
        ],
        timeout: 30000,
    });
} catch (error) {
    server.close();
    rmSync(profile, { recursive: true, force: true });
    skip(`chromium cannot start: ${error.message.split('\n')[0]}`);
}

let page = null;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function textAt(row, col, length) {
    return page.evaluate(
        (r, c, n) => {
            const line = window.term.buffer.active.getLine(r - 1);
            return line ? line.translateToString(false, c - 1, c - 1 + n) : '';
        },
        row, col, length);
}

async function screenText() {
    return page.evaluate(() => {
        const rows = [];
        for (let r = 0; r < window.term.rows; ++r) {
            rows.push(window.term.buffer.active.getLine(r).translateToString(true));
        }
        return rows.join(' | ');
    });
}

// Each cell as "GLYPH FG BG FLAGS": colours "d" (default), "pN" (palette)
// or "#rrggbb"; flags "b" bold, "r" reverse, "-" neither.
async function cells() {
    // Settled: nothing written for a while, and all of it parsed.
    for (let i = 0; i < 100; ++i) {
        const quiet = await page.evaluate(() => performance.now() - window.lastParsed);
        if (quiet >= 150) break;
        await sleep(20);
    }
    return page.evaluate(() => {
        const colour = (mode, value, palette, rgb) => {
            if (palette) return `p${value}`;
            if (rgb) return `#${value.toString(16).padStart(6, '0')}`;
            return 'd';
        };
        const buffer = window.term.buffer.active;
        const rows = [];
        for (let r = 0; r < window.term.rows; ++r) {
            const line = buffer.getLine(r);
            const row = [];
            for (let c = 0; c < window.term.cols; ++c) {
                const cell = line.getCell(c);
                const glyph = cell.getChars() || ' ';
                const fg = colour(cell.getFgColorMode(), cell.getFgColor(), cell.isFgPalette(), cell.isFgRGB());
                const bg = colour(cell.getBgColorMode(), cell.getBgColor(), cell.isBgPalette(), cell.isBgRGB());
                const flags = `${cell.isBold() ? 'b' : ''}${cell.isInverse() ? 'r' : ''}` || '-';
                row.push(`${glyph} ${fg} ${bg} ${flags}`);
            }
            rows.push(row.join('\t'));
        }
        return rows;
    });
}

async function waitForStatus(session, ms) {
    const until = Date.now() + ms;
    while (session.status === null && Date.now() < until) {
        await new Promise((resolve) => {
            session.waiters.push(resolve);
            setTimeout(resolve, until - Date.now());
        });
    }
    return session.status;
}

async function run(line) {
    const [command, ...rest] = line.split(' ');
    const argument = rest.join(' ');
    switch (command) {
        case 'open': {
            page = await browser.newPage();
            const before = sessions.length;
            await page.goto(address);
            const until = Date.now() + 10000;
            while ((sessions.length === before || sessions[before].pid === 0) && Date.now() < until) {
                await sleep(10);
            }
            if (sessions.length === before || sessions[before].pid === 0) return 'error no program started';
            return `ok ${sessions[before].pid}`;
        }
        case 'press':
            await page.keyboard.press(argument);
            return 'ok';
        case 'type':
            await page.keyboard.type(argument);
            return 'ok';
        case 'wait': {
            const [row, col, ...words] = rest;
            const text = words.join(' ');
            const until = Date.now() + 10000;
            while (Date.now() < until) {
                if ((await textAt(Number(row), Number(col), text.length)) === text) return 'ok';
                await sleep(20);
            }
            return `error not shown: ${await screenText()}`;
        }
        case 'cells':
            return `ok\n${(await cells()).join('\n')}`;
        case 'close':
            await page.close();
            page = null;
            return 'ok';
        case 'status': {
            const session = sessions[sessions.length - 1];
            const status = session ? await waitForStatus(session, 10000) : null;
            return status === null ? 'error still running' : `ok ${status}`;
        }
        case 'repeats': {
            const session = sessions[sessions.length - 1];
            return session ? `ok ${(session.written.match(/\x1b\[[0-9]*b/g) || []).length}` : 'error no program';
        }
        case 'quit':
            return 'ok';
        default:
            return `error unknown command ${command}`;
    }
}

const input = createInterface({ input: process.stdin });
answer('ready');
for await (const line of input) {
    let reply;
    try {
        reply = await run(line.replace(/\r$/, ''));
    } catch (error) {
        reply = `error ${String(error.message).split('\n')[0]}`;
    }
    answer(reply);
    if (line.startsWith('quit')) break;
}
await browser.close();
server.close();
sockets.close();
rmSync(profile, { recursive: true, force: true });
process.exit(0);
