#!/usr/bin/env python3
# A loopback TCP relay that holds every piece of data for a while in each direction, so a bench
# can stand in for a backend far away: delay_proxy.py LISTEN_PORT TARGET_HOST TARGET_PORT DELAY_MS
# (a round trip then takes twice DELAY_MS more). Order is kept per direction.
import asyncio, sys
listen_port, target_host, target_port, delay = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4]) / 1000

async def pump(reader, writer):
    q = asyncio.Queue()
    async def sender():
        while True:
            due, data = await q.get()
            if data is None:
                break
            wait = due - asyncio.get_running_loop().time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()
    task = asyncio.create_task(sender())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            q.put_nowait((asyncio.get_running_loop().time() + delay, data))
    except Exception:
        pass
    q.put_nowait((0, None))
    await task

async def handle(cr, cw):
    try:
        sr, sw = await asyncio.open_connection(target_host, target_port)
    except Exception:
        cw.close(); return
    await asyncio.gather(pump(cr, sw), pump(sr, cw), return_exceptions=True)

async def main():
    server = await asyncio.start_server(handle, '127.0.0.1', listen_port)
    async with server:
        await server.serve_forever()
asyncio.run(main())
