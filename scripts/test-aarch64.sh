#!/usr/bin/env bash
# The tests on a second processor alone: the aarch64 stage of scripts/test.sh. It
# cross-builds the driver, kcmd and the unit tests for aarch64 with Debian's cross
# compiler and runs them under qemu-user; then the end-to-end tests, built natively,
# start the aarch64 driver and kcmd through the emulator, and import the same 100,000
# generated points with both processors' drivers, byte for byte.
exec "$(dirname "$0")/test.sh" aarch64
