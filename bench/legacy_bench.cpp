// Legacy table read: our engine (every field as text, and native values)
// against a plain read of the file's bytes and pxlib's record loop.
//   legacy_bench [RECORDS] [FOLDER] [--runs R]     (default 100000, a temporary folder, 5 runs)
// Each way runs in its own process, so its peak memory (ru_maxrss) and its
// CPU time are its own; the ways take turns (measure.h).
// The table's blocks grow with RECORDS (up to 32 KB) so that 1,000,000 and more
// records fit the format's 65,535 blocks. A temporary folder is removed on
// every way out, a failed phase included.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/format.h"
#include "legacy/files.h"
#include "legacy/legacy.h"
#include "legacy/values.h"
#include "measure.h"

using namespace brivona;
using namespace brivona::legacy;

namespace {

// The key field Codice plus 59 typed fields, F1 to F59.
constexpr int kFields = 60;

// The smallest block size that keeps n records within the format's blocks.
int blockSizeFor(int recordSize, long long n) {
    // Records per block is the block minus its header, divided by the record size, and the blocks
    // needed are n / perBlock rounded up. For example, a million records need at least 16 records
    // per block, giving 62,500 blocks below 0xFFFF. perBlock > 0 skips sizes too small for one
    // record.
    for (int size : {4096, 8192, 16384, 32768}) {
        const long long perBlock = (size - px::kBlockHeader) / recordSize;
        if (perBlock > 0 && (n + perBlock - 1) / perBlock < 0xFFFF) return size;
    }
    // When no size fits, the largest is returned anyway.
    return 32768;
}

px::TableDef tableDef(const std::string& path) {
    px::TableDef d;
    d.path = path;
    d.keyFields = 1;
    d.codePage = 1252;
    d.fields.push_back(px::makeField("Codice", FieldType::Alpha, 12));
    for (int i = 1; i < kFields; ++i) {
        const std::string n = "F" + std::to_string(i);
        // The types cycle with i % 6. The default case (i = 5, 11, 17, ...) is Logical when i % 12
        // == 5 (5, 17, 29, 41, 53) and otherwise an 8-character Alpha.
        switch (i % 6) {
            case 0: d.fields.push_back(px::makeField(n, FieldType::Alpha, 10 + i % 20)); break;
            case 1: d.fields.push_back(px::makeField(n, FieldType::Long, 0)); break;
            case 2: d.fields.push_back(px::makeField(n, FieldType::Number, 0)); break;
            case 3: d.fields.push_back(px::makeField(n, FieldType::Date, 0)); break;
            case 4: d.fields.push_back(px::makeField(n, FieldType::Short, 0)); break;
            default: d.fields.push_back(px::makeField(n, i % 12 == 5 ? FieldType::Logical : FieldType::Alpha,
                                                      i % 12 == 5 ? 0 : 8)); break;
        }
    }
    px::layoutFields(d.fields);
    return d;
}

void generate(const std::string& path, int n) {
    px::TableDef d = tableDef(path);
    // The size returned by the layout is the record length, used both for the block size and for
    // the buffer below.
    const int size = px::layoutFields(d.fields);
    d.blockSize = blockSizeFor(size, n);
    int i = 0;
    std::string rec(std::size_t(size), '\0');
    // The callback supplies one record per call and returns false once i reaches n. The count n is
    // also passed to writeTable.
    px::writeTable(d, [&](std::string& out) {
        if (i >= n) return false;
        auto* p = reinterpret_cast<unsigned char*>(rec.data());
        // Clearing the buffer for each record keeps bytes of a longer earlier text out of the
        // current one.
        std::memset(p, 0, rec.size());
        char code[16];
        std::snprintf(code, sizeof code, "K%08d", i);
        encodeField(d.fields[0], p, std::string(code), 1252);
        for (int f = 1; f < kFields; ++f) {
            const auto& fd = d.fields[std::size_t(f)];
            switch (fd.info.type) {
                // Every value depends on i, so the records differ and the readers decode real
                // content.
                case FieldType::Alpha: encodeField(fd, p, std::string("Testo ") + std::to_string(i % 977 + f), 1252); break;
                case FieldType::Long: encodeField(fd, p, std::int64_t(i * 31 + f), 1252); break;
                case FieldType::Number: encodeField(fd, p, (i % 1000) * 0.25 + f, 1252); break;
                case FieldType::Date: encodeField(fd, p, Date{2000 + i % 20, 1 + f % 12, 1 + i % 28}, 1252); break;
                case FieldType::Short: encodeField(fd, p, std::int64_t(i % 30000), 1252); break;
                case FieldType::Logical: encodeField(fd, p, i % 2 == 0, 1252); break;
                default: break;
            }
        }
        out = rec;
        ++i;
        return true;
    }, std::uint32_t(n));
}

long maxRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Runs `body` in a child process: its wall time (measured in the child), its
// CPU time (user + system of the child) and its peak memory in KB.
struct Phase {
    bench::Sample time;
    long peakKb = 0;
};
// Runs body in a forked child that sends three doubles through the pipe: its wall time, its peak
// memory and body's result. The parent reads them, then wait4 gives the child's CPU time.
Phase phase(const std::function<long long()>& body) {
    int fds[2];
    // If the pipe cannot be made, no child runs and the Phase is all zeros.
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto t0 = std::chrono::steady_clock::now();
        long long check = 0;
        try {
            check = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // _exit skips this process's destructors in the child, so the child's copy of
            // TempFolder does not remove the folder the parent still uses.
            _exit(1);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double out[3] = {s, double(maxRssKb()), double(check)};
        if (write(fds[1], out, sizeof out) != ssize_t(sizeof out)) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double in[3] = {0, 0, 0};
    const bool got = read(fds[0], in, sizeof in) == ssize_t(sizeof in);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // A short read, an exception in body or a failed write all end in a non-zero exit or a missing
    // result, and this throw ends the whole run.
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("fase non riuscita");
    // The wall time comes from the child's own clock, while the CPU time is user plus system from
    // wait4.
    return {{in[0], bench::seconds(usage.ru_utime) + bench::seconds(usage.ru_stime)}, long(in[1])};
}

// Removes the benchmark's temporary folder on every way out.
struct TempFolder {
    std::string path;
    // The error_code overload keeps remove_all from throwing inside a destructor.
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

long long oursText(const std::string& dir) {
    Table t;
    t.open(dir, "BENCH.DB");
    long long total = 0;
    const int n = t.fieldCount();
    for (t.first(); !t.eof(); t.next())
        for (int i = 0; i < n; ++i) total += static_cast<long long>(t.text(i).size());
    return total;
}

long long oursNative(const std::string& dir) {
    Table t;
    t.open(dir, "BENCH.DB");
    long long total = 0;
    const int n = t.fieldCount();
    for (t.first(); !t.eof(); t.next())
        for (int i = 0; i < n; ++i) total += static_cast<long long>(t.value(i).index());
    return total;
}

long long plainRead(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    // Adding every 64th byte of each 64 KiB read makes the data used without decoding it.
    static char buf[1 << 16];
    long long total = 0;
    for (std::size_t r; (r = std::fread(buf, 1, sizeof buf, f)) > 0;)
        for (std::size_t i = 0; i < r; i += 64) total += buf[i];
    std::fclose(f);
    return total;
}

long long pxlibLoop(const std::string& path) {
    PX_boot();
    pxdoc_t* doc = PX_new();
    // A file that cannot be opened gives -1 as the result.
    if (PX_open_file(doc, path.c_str()) != 0) return -1;
    const int n = PX_get_num_records(doc);
    const int nf = PX_get_num_fields(doc);
    std::vector<char> rec(std::size_t(PX_get_recordsize(doc)));
    long long total = 0;
    for (int r = 0; r < n; ++r) {
        if (!PX_get_record(doc, r, rec.data())) break;
        // Fields lie one after another in the record, so off advances by each field's length.
        int off = 0;
        for (int f = 0; f < nf; ++f) {
            pxfield_t* fd = PX_get_field(doc, f);
            char* p = rec.data() + off;
            switch (fd->px_ftype) {
                case pxfAlpha: {
                    char* s = nullptr;
                    if (PX_get_data_alpha(doc, p, fd->px_flen, &s) > 0 && s) {
                        total += static_cast<long long>(std::strlen(s));
                        // Strings that pxlib allocates are released through the document's own
                        // free function.
                        doc->free(doc, s);
                    }
                    break;
                }
                case pxfLong:
                case pxfDate: {
                    long v = 0;
                    // Only the low bit is added, so the total stays small while the decoding still
                    // takes place.
                    if (PX_get_data_long(doc, p, fd->px_flen, &v) > 0) total += v & 1;
                    break;
                }
                case pxfNumber: {
                    double v = 0;
                    if (PX_get_data_double(doc, p, fd->px_flen, &v) > 0) total += static_cast<long long>(v) & 1;
                    break;
                }
                case pxfShort: {
                    short v = 0;
                    if (PX_get_data_short(doc, p, fd->px_flen, &v) > 0) total += v & 1;
                    break;
                }
                case pxfLogical: {
                    char v = 0;
                    if (PX_get_data_byte(doc, p, fd->px_flen, &v) > 0) total += v;
                    break;
                }
                default: break;
            }
            off += fd->px_flen;
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int runs = bench::runsOption(args, 5);
    const int n = !args.empty() ? std::atoi(args[0].c_str()) : 100000;
    std::string dir = args.size() > 1 ? args[1] : "";
    // A folder is removed only when it was made here. A FOLDER given on the command line is kept.
    TempFolder temp;
    if (dir.empty()) {
        dir = (std::filesystem::temp_directory_path() / ("legacy-bench-" + std::to_string(getpid()))).string();
        temp.path = dir;
    }
    try {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/BENCH.DB";
    // The table is generated in a child as well, so its rows never enter this process's memory. A
    // failed generation throws and goes to the catch below.
    phase([&] { generate(path, n); return 0LL; });
    applyLibraryFormatSettings();
    const auto size = std::filesystem::file_size(path);

    // There is one slot per way, in the order of the ways vector, each keeping the highest peak
    // over all runs.
    std::vector<long> peak(4, 0);
    auto way = [&](const char* name, size_t k, std::function<long long()> body) {
        // body and k are captured by value because the lambda outlives this call inside ways.
        return bench::Way{name, [&peak, k, body] {
            const Phase p = phase(body);
            peak[k] = std::max(peak[k], p.peakKb);
            return p.time;
        }, {}};
    };
    std::vector<bench::Way> ways = {
        way("(b) lettura semplice dei byte", 0, [&] { return plainRead(path); }),
        way("(a) motore, ogni campo come testo", 1, [&] { return oursText(dir); }),
        way("(a') motore, valori nativi", 2, [&] { return oursNative(dir); }),
        way("(c) ciclo di pxlib + decodifica", 3, [&] { return pxlibLoop(path); }),
    };
    bench::interleave(ways, runs);
    std::printf("lettura tabella legacy: %d record x %d campi, %.1f MB, %d esecuzioni alternate\n", n, kFields,
                double(size) / 1e6, runs);
    bench::printWays(ways, double(n), "record");
    for (size_t k = 0; k < ways.size(); ++k)
        std::printf("  %-42s memoria di picco %6ld KB\n", ways[k].name.c_str(), peak[k]);
    // Ways 1 and 2 are compared with pxlib (3), and way 1 with the plain byte read (0).
    bench::ratio("lettura legacy: testo / pxlib", ways[1], ways[3]);
    bench::ratio("lettura legacy: valori nativi / pxlib", ways[2], ways[3]);
    bench::ratio("lettura legacy: testo / byte semplici", ways[1], ways[0]);
    return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "legacy_bench: %s\n", e.what());
        return 1;
    }
}
