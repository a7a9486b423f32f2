#!/usr/bin/env bash
# What the desk does not use at start costs it nothing there: the program itself links neither the
# board's HTTP library (nor the TLS and other libraries that one brings), the toolkit's network
# library nor the QR code library, which come with the board's module, nor the spreadsheet library
# (and the cryptography library it brings), which is loaded when a workbook is first written.
set -euo pipefail
build=$1
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
status=0
for library in libmicrohttpd libQt6Network libqrencode libxlsxwriter; do
    if needed "$build/bin/fieldtally" | grep -q "^$library\.so"; then
        echo "the desk links $library at start"
        status=1
    fi
done
for library in libmicrohttpd libQt6Network libqrencode; do
    if ! needed "$build/lib/fieldtally/fieldtally-board.so" | grep -q "^$library\.so"; then
        echo "the board's module does not link $library"
        status=1
    fi
done
exit "$status"
