/* The allocator's settings, read by jemalloc at its start (MALLOC_CONF in
 * the environment still has the last word). Two arenas and freed pages
 * handed back after a second keep a year's report within the memory it took
 * under the C library's allocator: with one arena for each of four threads a
 * processor and pages kept ten seconds, the report readers' peaks came on top
 * of each other (309 MB against 295 MB); handing pages back at once made
 * applying received packets twice as slow. */
const char* malloc_conf = "narenas:2,dirty_decay_ms:1000,muzzy_decay_ms:0";
