#!/usr/bin/env bash
# The board for browsers costs a desk that does not serve it nothing at start: the program itself
# links neither the HTTP library (nor the TLS and other libraries that one brings), the toolkit's
# network library nor the QR code library; they come with the board's module, which links them all.
set -euo pipefail
build=$1
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
status=0
for library in libmicrohttpd libQt6Network libqrencode; do
    if needed "$build/bin/fieldtally" | grep -q "^$library\.so"; then
        echo "the desk links $library at start"
        status=1
    fi
    if ! needed "$build/lib/fieldtally/fieldtally-board.so" | grep -q "^$library\.so"; then
        echo "the board's module does not link $library"
        status=1
    fi
done
exit "$status"
