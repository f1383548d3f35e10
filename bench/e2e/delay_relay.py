#!/usr/bin/env python3
"""A relay on 127.0.0.1 that makes a loopback connection behave like a long link.

Every byte is held for half the round trip in each direction, in order. A new connection's first
bytes towards the server are held one round trip more: on a real link the TCP handshake costs
that round trip before the client can send, while here the kernel completes it at once. The
relay prints its port on the first line of standard output and stops by itself after --seconds.

    delay_relay.py --target 127.0.0.1:8443 --rtt-ms 100 [--seconds 600]
"""
import argparse
import asyncio
import socket
import sys


async def pump(reader, writer, delay, not_before):
    """Copies reader to writer, each piece `delay` seconds after it arrived and never before
    `not_before` (a loop time), keeping the order."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def receive():
        while True:
            try:
                data = await reader.read(65536)
            except (ConnectionError, OSError):
                data = b""
            queue.put_nowait((loop.time(), data))
            if not data:
                return

    async def send():
        last = 0.0
        while True:
            arrived, data = await queue.get()
            due = max(arrived + delay, not_before, last)
            last = due
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                try:
                    writer.write_eof()
                except (OSError, RuntimeError):
                    pass
                return
            writer.write(data)
            try:
                await writer.drain()
            except (ConnectionError, OSError):
                return

    await asyncio.gather(receive(), send())


async def relay(client_reader, client_writer, target, rtt):
    loop = asyncio.get_running_loop()
    accepted = loop.time()
    try:
        server_reader, server_writer = await asyncio.open_connection(*target)
    except OSError:
        client_writer.close()
        return
    for writer in (client_writer, server_writer):
        sock = writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    half = rtt / 2
    try:
        await asyncio.gather(pump(client_reader, server_writer, half, accepted + rtt + half),
                             pump(server_reader, client_writer, half, 0.0))
    finally:
        for writer in (client_writer, server_writer):
            writer.close()


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--target", required=True, help="host:port of the server")
    parser.add_argument("--rtt-ms", type=float, required=True, help="round trip to add, in milliseconds")
    parser.add_argument("--seconds", type=float, default=600, help="stop after this long")
    args = parser.parse_args()
    host, _, port = args.target.rpartition(":")
    target = (host, int(port))
    rtt = args.rtt_ms / 1000
    server = await asyncio.start_server(lambda r, w: relay(r, w, target, rtt), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        await asyncio.wait_for(server.serve_forever(), timeout=args.seconds)
    except asyncio.TimeoutError:
        pass


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
