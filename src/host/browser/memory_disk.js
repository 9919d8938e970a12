// The page's disk: emscripten's file system in memory, given a size. Its free space is that
// size less what its files hold now (emscripten's own answer is a fixed number), and a write
// that would go past the size fails as a full disk does.
mergeInto(LibraryManager.library, {
  $MemoryDisk__deps: ['$FS', '$MEMFS'],
  $MemoryDisk__postset: 'MemoryDisk.guardWrites();',
  $MemoryDisk: {
    // The most the page's files may hold; the page may set Module.memoryDiskBytes.
    defaultBytes: 256 * 1024 * 1024,
    capacity: function() {
      var bytes = Module['memoryDiskBytes'];
      return typeof bytes === 'number' && bytes > 0 ? bytes : MemoryDisk.defaultBytes;
    },
    // The memory every regular file holds (what it has reserved to grow into counts too).
    used: function() {
      var total = 0;
      var seen = new Set();
      var visit = function(node) {
        if (seen.has(node)) return;
        seen.add(node);
        if (FS.isDir(node.mode)) {
          if (node.mounted) visit(node.mounted.root);
          for (var name in node.contents) visit(node.contents[name]);
        } else if (FS.isFile(node.mode) && node.contents) {
          total += Math.max(node.usedBytes || 0, node.contents.length || 0);
        }
      };
      visit(FS.root);
      return total;
    },
    free: function() {
      return Math.max(0, MemoryDisk.capacity() - MemoryDisk.used());
    },
    guardWrites: function() {
      var write = MEMFS.stream_ops.write;
      var guarded = function(stream, buffer, offset, length, position, canOwn) {
        var node = stream.node;
        var growth = position + length - (node.contents ? node.contents.length : 0);
        if (length > 0 && growth > 0 && MemoryDisk.used() + growth > MemoryDisk.capacity()) {
          throw new FS.ErrnoError({{{ cDefine('ENOSPC') }}});
        }
        return write(stream, buffer, offset, length, position, canOwn);
      };
      // The root is mounted before this runs, and the operations of its files were copied then.
      MEMFS.stream_ops.write = guarded;
      if (MEMFS.ops_table) MEMFS.ops_table.file.stream.write = guarded;
    },
  },

  __syscall_statfs64__deps: ['$MemoryDisk'],
  __syscall_statfs64: function(path, size, buf) {
    var blockSize = 4096;
    var blocks = Math.floor(MemoryDisk.capacity() / blockSize);
    var free = Math.floor(MemoryDisk.free() / blockSize);
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bsize, 'blockSize', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_frsize, 'blockSize', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_blocks, 'blocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bfree, 'free', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bavail, 'free', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_files, 'FS.nextInode', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_ffree, '1000000', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_fsid, '42', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_flags, '2', 'i32') }}};  // ST_NOSUID
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_namelen, '255', 'i32') }}};
    return 0;
  },
});
