#!/usr/bin/python3
# A FUSE file system that serves an IIO accelerometer as sysfs does, for the
# faults that plain files cannot show: values made at each read, errors, unplugs.
"""Serves sys/bus/iio/devices/iio:device0 under MOUNTPOINT as the kernel does:
every attribute 4096 bytes long by its size, a raw value computed at each read
from the pose, changed in place, reads refused with EBUSY while buffer/enable
(or buffer0/enable) reads 1, and the faults that the file `control` at the
root is told, one command a line:

  pose X Y Z            the force on the sensor's axes, in g (0 0 1: flat)
  fail FILE ERRNO       reads of FILE fail with ERRNO (EIO, EAGAIN, ETIMEDOUT...)
  fail FILE none        they no longer do
  block FILE            reads of FILE wait until `release`
  release               the waiting reads return, and no more wait
  unplug                the device is gone: its files' reads give ENODEV
  plug                  a device is there again (files opened before stay gone)
  label TEXT            the device's label file holds TEXT (none: no label)
  reset                 all as at the start

`counts` at the root says how often each file of the device was read, one
"NAME N" a line; `reset` sets them to 0. The file system unmounts itself after
--deadline seconds, so that no mount outlives a run that was killed."""

import argparse
import errno
import os
import stat
import subprocess
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

DEVICE = "/sys/bus/iio/devices/iio:device0"
STANDARD_GRAVITY = 9.80665
SCALE = 0.009582            # bmc150_accel's at +-2 g: 1024 counts a g
AXES = "xyz"
ENABLE_FILES = ("buffer/enable", "buffer0/enable")
# The attributes that are written as the kernel's are.
WRITABLE = ENABLE_FILES
ATTRIBUTE_SIZE = 4096


class Device:
    """What the device holds and what is to go wrong, under one lock."""

    def __init__(self):
        self.lock = threading.Lock()
        self.released = threading.Condition(self.lock)
        self.reset()

    def reset(self):
        self.pose = [0.0, 0.0, 1.0]
        self.failing = {}
        self.blocking = set()
        self.present = True
        self.generation = 0
        self.label = None
        self.stored = {name: "0\n" for name in ENABLE_FILES}
        self.counts = {}
        self.reads = 0

    def files(self):
        names = ["name", "in_accel_scale", "sampling_frequency"] + [
            "in_accel_%s_raw" % axis for axis in AXES] + list(ENABLE_FILES)
        if self.label is not None:
            names.append("label")
        return names

    def value(self, name):
        """The attribute's text now; None for no such file."""
        if name in self.stored:
            return self.stored[name]
        if name == "name":
            return "bmc150_accel\n"
        if name == "label" and self.label is not None:
            return self.label + "\n"
        if name == "in_accel_scale":
            return "%.6f\n" % SCALE
        if name == "sampling_frequency":
            return "100\n"
        for index, axis in enumerate(AXES):
            if name == "in_accel_%s_raw" % axis:
                # A MEMS chip's noise of a count, as a real one gives.
                noise = self.reads % 2
                return "%d\n" % (round(self.pose[index] * STANDARD_GRAVITY / SCALE) + noise)
        return None

    def command(self, line):
        words = line.split()
        if not words:
            return
        verb, rest = words[0], words[1:]
        if verb == "pose" and len(rest) == 3:
            self.pose = [float(word) for word in rest]
        elif verb == "fail" and len(rest) == 2:
            if rest[1] == "none":
                self.failing.pop(rest[0], None)
            else:
                self.failing[rest[0]] = getattr(errno, rest[1])
        elif verb == "block" and len(rest) == 1:
            self.blocking.add(rest[0])
        elif verb == "release" and not rest:
            self.blocking.clear()
            self.released.notify_all()
        elif verb == "unplug" and not rest:
            self.present = False
            self.generation += 1
            self.released.notify_all()
        elif verb == "plug" and not rest:
            self.present = True
            self.stored = {name: "0\n" for name in ENABLE_FILES}
        elif verb == "label" and len(rest) == 1:
            self.label = None if rest[0] == "none" else rest[0]
        elif verb == "reset" and not rest:
            self.reset()
            self.released.notify_all()
        else:
            raise ValueError(line)

    def busy(self, name):
        return name.startswith("in_accel_") and name.endswith("_raw") and any(
            self.stored[enable].strip() == "1" for enable in ENABLE_FILES)


class FakeSysfs(Operations):
    def __init__(self, deadline):
        self.device = Device()
        self.deadline = deadline
        self.control = b""

    # Paths: "/", "/control", "/counts", the device's directories and files.
    def split(self, path):
        """('dir', None), ('file', name) or ('control'/'counts', None); None if absent."""
        if path in ("/control", "/counts"):
            return (path[1:], None)
        directories = {"/"}
        parts = DEVICE.split("/")
        for end in range(2, len(parts) + 1):
            directories.add("/".join(parts[:end]))
        if path in directories:
            if path == DEVICE and not self.device.present:
                return None
            return ("dir", None)
        if not path.startswith(DEVICE + "/") or not self.device.present:
            return None
        name = path[len(DEVICE) + 1:]
        if name in ("buffer", "buffer0"):
            return ("dir", None)
        return ("file", name) if name in self.device.files() else None

    def getattr(self, path, fh=None):
        with self.device.lock:
            found = self.split(path)
            if found is None:
                raise FuseOSError(errno.ENOENT)
            kind, name = found
            now = time.time()
            base = dict(st_uid=os.getuid(), st_gid=os.getgid(), st_atime=now, st_mtime=now, st_ctime=now)
            if kind == "dir":
                return dict(base, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
            mode = 0o644 if kind in ("control", "counts") or name in WRITABLE else 0o444
            return dict(base, st_mode=stat.S_IFREG | mode, st_nlink=1, st_size=ATTRIBUTE_SIZE)

    def readdir(self, path, fh):
        with self.device.lock:
            if self.split(path) != ("dir", None):
                raise FuseOSError(errno.ENOTDIR)
            prefix = "" if path == "/" else path
            names = set()
            for full in [DEVICE + "/" + name for name in self.device.files()] + ["/control", "/counts"]:
                if full.startswith(prefix + "/") and self.split(full) is not None:
                    names.add(full[len(prefix) + 1:].split("/")[0])
            return [".", ".."] + sorted(names)

    def open(self, path, flags):
        with self.device.lock:
            if self.split(path) is None:
                raise FuseOSError(errno.ENOENT)
            return self.device.generation

    def truncate(self, path, length, fh=None):
        pass

    def read(self, path, size, offset, fh):
        device = self.device
        with device.lock:
            kind, name = self.split(path) or (None, None)
            if kind == "counts":
                data = "".join("%s %d\n" % item for item in sorted(device.counts.items())).encode()
                return data[offset:offset + size]
            if kind == "control":
                return b""
            if fh != device.generation or not device.present:
                raise FuseOSError(errno.ENODEV)
            device.counts[name] = device.counts.get(name, 0) + 1
            while name in device.blocking and fh == device.generation:
                device.released.wait(1.0)
            if fh != device.generation:
                raise FuseOSError(errno.ENODEV)
            if name in device.failing:
                raise FuseOSError(device.failing[name])
            if device.busy(name):
                raise FuseOSError(errno.EBUSY)
            device.reads += 1
            # sysfs gives the whole value from offset 0 and nothing after it.
            data = device.value(name).encode()
            return data[offset:offset + size]

    def write(self, path, data, offset, fh):
        device = self.device
        with device.lock:
            kind, name = self.split(path) or (None, None)
            if kind == "control":
                self.control += data
                *lines, self.control = self.control.split(b"\n")
                for line in lines:
                    try:
                        device.command(line.decode())
                    except (ValueError, AttributeError) as error:
                        print("fuse_sysfs: not a command: %r (%s)" % (line, error), file=sys.stderr)
                        raise FuseOSError(errno.EINVAL)
                return len(data)
            if kind != "file" or name not in WRITABLE:
                raise FuseOSError(errno.EACCES)
            if fh != device.generation or not device.present:
                raise FuseOSError(errno.ENODEV)
            # A sysfs store takes the whole value at once, in place.
            device.stored[name] = data.decode(errors="replace")
            return len(data)


def unmount_at_deadline(mountpoint, seconds):
    time.sleep(seconds)
    print("fuse_sysfs: the deadline of %d s has passed; unmounting" % seconds, file=sys.stderr)
    subprocess.run(["fusermount3", "-u", "-z", mountpoint], check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mountpoint")
    parser.add_argument("--deadline", type=int, default=1800, help="seconds until it unmounts itself")
    arguments = parser.parse_args()
    threading.Thread(target=unmount_at_deadline, args=(arguments.mountpoint, arguments.deadline),
                     daemon=True).start()
    # direct_io: every read reaches the file system, as every read of a sysfs
    # file reaches its driver, whatever the size says.
    FUSE(FakeSysfs(arguments.deadline), arguments.mountpoint, foreground=True, nothreads=False, direct_io=True)


if __name__ == "__main__":
    main()
