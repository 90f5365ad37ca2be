// Conformance run of the platform's official JavaScript client against a fresh halvio-backend.
// Reads $HALVIO_TEST_BACKEND_DIR/backend.json (url, anon_key, service_key); prints one line per
// step and a closing "N passed, N failed, N skipped" line; exits non-zero when a step fails.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { createClient } = require('@supabase/supabase-js');
// Node 20 has no WebSocket of its own; realtime-js takes one as its transport.
const WebSocket = require('ws');

const STEP_TIMEOUT_MS = 20000;

const backendDir = process.env.HALVIO_TEST_BACKEND_DIR;
if (!backendDir) {
    console.error('HALVIO_TEST_BACKEND_DIR is not set');
    process.exit(2);
}
const cfg = JSON.parse(fs.readFileSync(path.join(backendDir, 'backend.json'), 'utf8'));
const url = cfg.url;

const results = { passed: 0, failed: 0, skipped: 0 };
const missing = new Map(); // services the server does not serve, with the reason

function check(cond, message) {
    if (!cond) throw new Error(message);
}

function expectOk(res, what) {
    if (res.error) throw new Error(`${what}: ${res.error.message || JSON.stringify(res.error)}`);
    return res.data;
}

function withTimeout(promise, ms, what) {
    let timer;
    return Promise.race([
        promise,
        new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error(`${what}: timed out after ${ms} ms`)), ms);
        }),
    ]).finally(() => clearTimeout(timer));
}

function sleep(ms) {
    return new Promise((r) => setTimeout(r, ms));
}

async function step(name, needs, fn) {
    const gone = needs.filter((s) => missing.has(s));
    if (gone.length > 0) {
        results.skipped++;
        console.log(`SKIP ${name}: skipped: not built (${gone.map((s) => missing.get(s)).join('; ')})`);
        return;
    }
    try {
        await withTimeout(Promise.resolve().then(fn), STEP_TIMEOUT_MS, name);
        results.passed++;
        console.log(`PASS ${name}`);
    } catch (e) {
        results.failed++;
        console.log(`FAIL ${name}: ${e && e.message ? e.message : e}`);
    }
}

function newClient(key = cfg.anon_key) {
    return createClient(url, key, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
        realtime: { transport: WebSocket, timeout: 10000 },
    });
}

// RFC 6238 with HMAC-SHA1, 30 s steps, 6 digits.
function base32Decode(text) {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
    let bits = 0;
    let value = 0;
    const out = [];
    for (const c of text.replace(/=+$/, '').toUpperCase()) {
        const v = alphabet.indexOf(c);
        if (v < 0) throw new Error('secret is not base32');
        value = (value << 5) | v;
        bits += 5;
        if (bits >= 8) {
            out.push((value >>> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    return Buffer.from(out);
}

function totp(secret, unixSeconds = Math.floor(Date.now() / 1000)) {
    const counter = Buffer.alloc(8);
    counter.writeBigUInt64BE(BigInt(Math.floor(unixSeconds / 30)));
    const mac = crypto.createHmac('sha1', base32Decode(secret)).update(counter).digest();
    const offset = mac[mac.length - 1] & 0x0f;
    const bin = (mac.readUInt32BE(offset) & 0x7fffffff) % 1000000;
    return String(bin).padStart(6, '0');
}

async function lastCode(email) {
    const r = await fetch(`${url}/auth/v1/admin/outbox?email=${encodeURIComponent(email)}`, {
        headers: { apikey: cfg.service_key, Authorization: `Bearer ${cfg.service_key}` },
    });
    check(r.ok, `outbox answered ${r.status}`);
    const list = await r.json();
    check(list.length > 0, `no message for ${email}`);
    return list[0].code;
}

// A service counts as not built when the server has no route for it at all.
async function probe(service, pathName) {
    try {
        const r = await fetch(`${url}${pathName}`, { headers: { apikey: cfg.anon_key } });
        const body = await r.text();
        if (r.status === 404 && body.includes('no route matched'))
            missing.set(service, `${service}: ${pathName} is not routed`);
    } catch (e) {
        missing.set(service, `${service}: ${e.message}`);
    }
}

// The same for a WebSocket endpoint: the upgrade must be answered, not refused as unrouted.
function probeWebSocket(service, pathName) {
    return new Promise((resolve) => {
        const target = new URL(url);
        const req = http.request({
            host: target.hostname,
            port: target.port,
            path: pathName,
            headers: {
                Connection: 'Upgrade',
                Upgrade: 'websocket',
                'Sec-WebSocket-Version': '13',
                'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64'),
            },
            timeout: 5000,
        });
        req.on('upgrade', (res, socket) => {
            socket.destroy();
            resolve();
        });
        req.on('response', (res) => {
            let body = '';
            res.on('data', (d) => (body += d));
            res.on('end', () => {
                if (res.statusCode === 404 && body.includes('no route matched'))
                    missing.set(service, `${service}: the WebSocket upgrade is answered 404 "no route matched"`);
                resolve();
            });
        });
        req.on('timeout', () => req.destroy());
        req.on('error', () => resolve());
        req.end();
    });
}

// Waits for `predicate` over the events pushed into `list`.
async function waitFor(list, predicate, ms, what) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
        if (list.some(predicate)) return;
        await sleep(50);
    }
    throw new Error(`${what}: not seen within ${ms} ms`);
}

function subscribe(channel) {
    return new Promise((resolve, reject) => {
        channel.subscribe((status, err) => {
            if (status === 'SUBSCRIBED') resolve();
            else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT' || status === 'CLOSED')
                reject(new Error(`channel ${status}${err ? `: ${err.message}` : ''}`));
        });
    });
}

async function main() {
    await probe('storage', '/storage/v1/bucket/media');
    await probeWebSocket('realtime', `/realtime/v1/websocket?apikey=${cfg.anon_key}&vsn=2.0.0`);

    const tag = crypto.randomBytes(5).toString('hex');
    const emailA = `conf-a-${tag}@example.com`;
    const emailB = `conf-b-${tag}@example.com`;
    const password = 'S3cret!pass';
    const a = newClient();
    const b = newClient();
    const admin = newClient(cfg.service_key);
    let userA = null;
    let userB = null;
    let firstRefresh = null;
    let authorId = null;

    await step('auth: sign-up, e-mailed code, verify', [], async () => {
        const up = expectOk(
            await a.auth.signUp({ email: emailA, password, options: { data: { name: 'علي' } } }),
            'signUp'
        );
        check(up.user && up.user.email === emailA, 'sign-up returned no user');
        check(up.session === null, 'sign-up must wait for confirmation');
        const token = await lastCode(emailA);
        const v = expectOk(await a.auth.verifyOtp({ email: emailA, token, type: 'signup' }), 'verifyOtp');
        check(v.session && v.session.access_token, 'verify gave no session');
        check(v.user.email_confirmed_at, 'address not confirmed');
    });

    await step('auth: sign-in with password', [], async () => {
        const s = expectOk(await a.auth.signInWithPassword({ email: emailA, password }), 'signIn');
        check(s.session.user.user_metadata.name === 'علي', 'metadata lost');
        userA = s.user;
        firstRefresh = s.session.refresh_token;
        const wrong = await a.auth.signInWithPassword({ email: emailA, password: 'wrong-pass' });
        check(wrong.error && wrong.error.code === 'invalid_credentials', 'wrong password accepted');
        // The second user, made by the admin API.
        const created = expectOk(
            await admin.auth.admin.createUser({ email: emailB, password, email_confirm: true }),
            'admin.createUser'
        );
        userB = created.user;
        expectOk(await b.auth.signInWithPassword({ email: emailB, password }), 'signIn B');
    });

    await step('auth: refresh rotates the refresh token', [], async () => {
        const r = expectOk(await a.auth.refreshSession(), 'refreshSession');
        check(r.session.refresh_token !== firstRefresh, 'refresh token not rotated');
        const { data } = await a.auth.getSession();
        check(data.session.access_token === r.session.access_token, 'client did not keep the session');
    });

    await step('auth: update user metadata', [], async () => {
        const u = expectOk(await a.auth.updateUser({ data: { bio: 'مرحبا' } }), 'updateUser');
        check(u.user.user_metadata.bio === 'مرحبا', 'bio not stored');
        check(u.user.user_metadata.name === 'علي', 'metadata not merged');
        const g = expectOk(await a.auth.getUser(), 'getUser');
        check(g.user.user_metadata.bio === 'مرحبا', 'getUser disagrees');
    });

    await step('auth: TOTP enrol and verify to aal2', [], async () => {
        const f = expectOk(await a.auth.mfa.enroll({ factorType: 'totp', friendlyName: 'phone' }), 'enroll');
        check(f.totp.qr_code.startsWith('data:image/svg+xml'), 'no QR code');
        check(f.totp.uri.startsWith('otpauth://totp/'), 'no otpauth URI');
        expectOk(await a.auth.mfa.challengeAndVerify({ factorId: f.id, code: totp(f.totp.secret) }), 'verify');
        const aal = expectOk(await a.auth.mfa.getAuthenticatorAssuranceLevel(), 'aal');
        check(aal.currentLevel === 'aal2', `level is ${aal.currentLevel}`);
        check(aal.currentAuthenticationMethods.some((m) => m.method === 'totp'), 'amr lacks totp');
        const list = expectOk(await a.auth.mfa.listFactors(), 'listFactors');
        check(list.totp.length === 1 && list.totp[0].status === 'verified', 'factor not verified');
        // With a verified factor the account's password-only token acts for no one: the socket
        // takes the raised one (the client library hands it over only on refresh or sign-in).
        const raised = (await a.auth.getSession()).data.session.access_token;
        await a.realtime.setAuth(raised);
    });

    await step('rest: insert, bulk insert, single', [], async () => {
        const author = expectOk(
            await a.from('conf_authors').insert({ name: `author-${tag}` }).select().single(),
            'insert author'
        );
        authorId = author.id;
        const notes = [1, 2, 3, 4, 5].map((rank) => ({ author_id: authorId, title: `note ${rank}`, rank }));
        expectOk(await a.from('conf_notes').insert(notes), 'bulk insert');
        const one = expectOk(
            await a.from('conf_notes').select('title').eq('rank', 3).single(),
            'single'
        );
        check(one.title === 'note 3', 'single returned the wrong row');
        const none = await a.from('conf_notes').select('title').eq('rank', 99).single();
        check(none.error && none.error.code === 'PGRST116', 'single on no row is not PGRST116');
    });

    await step('rest: select with embed, filters, order, range and count', [], async () => {
        const r = await a
            .from('conf_notes')
            .select('id, title, rank, author:conf_authors(name)', { count: 'exact' })
            .gte('rank', 2)
            .neq('title', 'note 4')
            .order('rank', { ascending: false })
            .range(0, 1);
        const rows = expectOk(r, 'select');
        check(r.count === 3, `count ${r.count}, expected 3`);
        check(rows.length === 2, `got ${rows.length} rows`);
        check(rows[0].rank === 5 && rows[1].rank === 3, 'order or filter wrong');
        check(rows[0].author && rows[0].author.name === `author-${tag}`, 'embed missing');
        const other = expectOk(await b.from('conf_notes').select('id'), 'select as B');
        check(other.length === 0, "another user's notes are visible");
    });

    await step('rest: upsert on a unique column', [], async () => {
        const up = expectOk(
            await a
                .from('conf_authors')
                .upsert({ name: `author-${tag}`, owner: userA.id }, { onConflict: 'name' })
                .select(),
            'upsert'
        );
        check(up.length === 1 && up[0].id === authorId, 'upsert made a second row');
        const fresh = expectOk(
            await a.from('conf_authors').upsert({ name: `second-${tag}` }, { onConflict: 'name' }).select(),
            'upsert new'
        );
        check(fresh.length === 1 && fresh[0].id !== authorId, 'upsert did not insert');
    });

    await step('rest: rpc scalar and set-returning', [], async () => {
        const n = expectOk(await a.rpc('conf_note_count', { p_min: 3 }), 'rpc scalar');
        check(n === 3, `count ${n}`);
        const rows = expectOk(
            await a.rpc('conf_notes_ranked', { p_min: 2 }).lt('rank', 5).order('rank').select('rank'),
            'rpc set'
        );
        check(JSON.stringify(rows.map((x) => x.rank)) === '[2,3,4]', `ranks ${JSON.stringify(rows)}`);
    });

    const objectPath = () => `${userA.id}/conformance-${tag}.txt`;
    const content = `conformance ${tag} نص`;

    await step('storage: upload', ['storage'], async () => {
        const up = expectOk(
            await a.storage.from('media').upload(objectPath(), Buffer.from(content), {
                contentType: 'text/plain;charset=utf-8',
            }),
            'upload'
        );
        check(up.path === objectPath(), `path ${up.path}`);
        const dup = await a.storage.from('media').upload(objectPath(), Buffer.from('x'));
        check(dup.error, 'a second upload without upsert was accepted');
    });

    await step('storage: public URL fetch', ['storage'], async () => {
        const { data } = a.storage.from('media').getPublicUrl(objectPath());
        const r = await fetch(data.publicUrl);
        check(r.ok, `public URL answered ${r.status}`);
        check((await r.text()) === content, 'public URL content differs');
    });

    await step('storage: signed URL fetch', ['storage'], async () => {
        const s = expectOk(await a.storage.from('media').createSignedUrl(objectPath(), 60), 'sign');
        const r = await fetch(s.signedUrl);
        check(r.ok, `signed URL answered ${r.status}`);
        check((await r.text()) === content, 'signed URL content differs');
    });

    await step('storage: list', ['storage'], async () => {
        const list = expectOk(await a.storage.from('media').list(userA.id), 'list');
        check(list.some((e) => e.name === `conformance-${tag}.txt` && e.id), 'object not listed');
    });

    await step('storage: remove', ['storage'], async () => {
        const other = await b.storage.from('media').remove([objectPath()]);
        check(!other.data || other.data.length === 0, "another user removed the owner's object");
        const gone = expectOk(await a.storage.from('media').remove([objectPath()]), 'remove');
        check(gone.length === 1, 'nothing removed');
        const list = expectOk(await a.storage.from('media').list(userA.id), 'list');
        check(!list.some((e) => e.name === `conformance-${tag}.txt`), 'object still listed');
    });

    await step('realtime: postgres change reaches the owner only', ['realtime'], async () => {
        const seenA = [];
        const seenB = [];
        const binding = { event: 'INSERT', schema: 'public', table: 'conf_notes' };
        const chA = a.channel(`conf-changes-a-${tag}`).on('postgres_changes', binding, (p) => seenA.push(p));
        const chB = b.channel(`conf-changes-b-${tag}`).on('postgres_changes', binding, (p) => seenB.push(p));
        try {
            await Promise.all([subscribe(chA), subscribe(chB)]);
            await sleep(500); // listening has started once the system message went out
            expectOk(
                await a.from('conf_notes').insert({ author_id: authorId, title: `live ${tag}`, rank: 7 }),
                'insert'
            );
            await waitFor(seenA, (p) => p.new && p.new.title === `live ${tag}`, 10000, 'change for the owner');
            const p = seenA.find((x) => x.new.title === `live ${tag}`);
            check(p.eventType === 'INSERT' && p.new.rank === 7, 'change payload wrong');
            await sleep(1500);
            check(seenB.length === 0, 'a user whose policies forbid the row saw the change');
        } finally {
            await a.removeChannel(chA);
            await b.removeChannel(chB);
        }
    });

    await step('realtime: broadcast between two clients', ['realtime'], async () => {
        const name = `conf-room-${tag}`;
        const got = [];
        const chA = a.channel(name, { config: { broadcast: { self: false, ack: true } } });
        const chB = b.channel(name).on('broadcast', { event: 'wave' }, (m) => got.push(m));
        try {
            await Promise.all([subscribe(chA), subscribe(chB)]);
            const status = await chA.send({ type: 'broadcast', event: 'wave', payload: { from: 'a', text: 'أهلا' } });
            check(status === 'ok', `send answered ${status}`);
            await waitFor(got, (m) => m.payload && m.payload.text === 'أهلا', 10000, 'broadcast');
        } finally {
            await a.removeChannel(chA);
            await b.removeChannel(chB);
        }
    });

    await step('realtime: presence between two clients', ['realtime'], async () => {
        const name = `conf-presence-${tag}`;
        const chA = a.channel(name, { config: { presence: { key: 'user-a' } } });
        const chB = b.channel(name, { config: { presence: { key: 'user-b' } } });
        const joins = [];
        chA.on('presence', { event: 'join' }, (e) => joins.push(e));
        chB.on('presence', { event: 'sync' }, () => {});
        try {
            await Promise.all([subscribe(chA), subscribe(chB)]);
            check((await chA.track({ name: 'A' })) === 'ok', 'track A');
            check((await chB.track({ name: 'B' })) === 'ok', 'track B');
            await waitFor(joins, (e) => e.key === 'user-b', 10000, 'join of B seen by A');
            const stateA = () => chA.presenceState();
            const end = Date.now() + 10000;
            while (Date.now() < end && !(stateA()['user-b'] && stateA()['user-a'])) await sleep(50);
            check(stateA()['user-b'] && stateA()['user-b'][0].name === 'B', 'A lacks B in its state');
            await chB.untrack();
            const end2 = Date.now() + 10000;
            while (Date.now() < end2 && stateA()['user-b']) await sleep(50);
            check(!stateA()['user-b'], 'untrack not seen');
        } finally {
            await a.removeChannel(chA);
            await b.removeChannel(chB);
        }
    });

    await step('functions: invoke send-push and livekit_token', [], async () => {
        const push = await a.functions.invoke('send-push', {
            body: { receiver_id: userB.id, sender_id: userA.id, type: 'like', ref_id: null, data: {} },
        });
        expectOk(push, 'send-push');
        check(push.data && push.data.ok === true, 'send-push did not answer ok');
        const forged = await a.functions.invoke('send-push', {
            body: { receiver_id: userA.id, sender_id: userB.id, type: 'like', ref_id: null, data: {} },
        });
        check(forged.error, 'a push in another user\'s name was accepted');
        const room = expectOk(
            await a.functions.invoke('livekit_token', { body: { identity: userA.id } }),
            'livekit_token'
        );
        check(typeof room.url === 'string' && typeof room.token === 'string', 'no url/token');
    });

    await step('auth: sign out', [], async () => {
        const { error } = await a.auth.signOut();
        check(!error, `signOut: ${error && error.message}`);
        const r = await fetch(`${url}/auth/v1/token?grant_type=refresh_token`, {
            method: 'POST',
            headers: { apikey: cfg.anon_key, 'Content-Type': 'application/json' },
            body: JSON.stringify({ refresh_token: firstRefresh }),
        });
        check(r.status === 400, 'old refresh token still works after sign-out');
    });

    for (const c of [a, b, admin]) c.removeAllChannels();
    console.log(`conformance: ${results.passed} passed, ${results.failed} failed, ${results.skipped} skipped`);
    return results.failed === 0 ? 0 : 1;
}

main()
    .then((code) => process.exit(code))
    .catch((e) => {
        console.error(e);
        process.exit(1);
    });
