#include "db/jet/JetChild.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace db::jet {

namespace {

// Messages in the pipe: a 4-byte length, a type byte, the payload.
enum : char { kSchema = 'S', kRow = 'R', kDone = 'D', kError = 'E' };

class Encoder {
public:
    std::string buf;
    void U8(unsigned v) { buf += static_cast<char>(v); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) buf += static_cast<char>(v >> (8 * i));
    }
    void I64(std::int64_t v) {
        for (int i = 0; i < 8; ++i) buf += static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
    }
    void Str(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        buf += s;
    }
    void Value(const Variant& v) {
        U8(static_cast<unsigned>(v.kind()));
        switch (v.kind()) {
        case Variant::Kind::Null: break;
        case Variant::Kind::Integer: I64(v.asInt()); break;
        case Variant::Kind::Float: {
            const double d = v.asFloat();
            std::int64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            I64(bits);
            break;
        }
        case Variant::Kind::Text: Str(v.asText()); break;
        case Variant::Kind::Bool: U8(v.asBool() ? 1 : 0); break;
        case Variant::Kind::DateTime: I64(v.asDateTime().msec); break;
        case Variant::Kind::Blob: Str(v.asBlob().bytes); break;
        }
    }
};

class Decoder {
public:
    Decoder(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    unsigned U8() { return static_cast<unsigned char>(*Take(1)); }
    std::uint32_t U32() {
        const char* q = Take(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(q[i]);
        return v;
    }
    std::int64_t I64() {
        const char* q = Take(8);
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(q[i]);
        return static_cast<std::int64_t>(v);
    }
    std::string Str() {
        const std::uint32_t n = U32();
        return std::string(Take(n), n);
    }
    Variant Value() {
        switch (static_cast<Variant::Kind>(U8())) {
        case Variant::Kind::Null: return {};
        case Variant::Kind::Integer: return Variant(I64());
        case Variant::Kind::Float: {
            const std::int64_t bits = I64();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Variant(d);
        }
        case Variant::Kind::Text: return Variant(Str());
        case Variant::Kind::Bool: return Variant(U8() != 0);
        case Variant::Kind::DateTime: return Variant(DateTime{I64()});
        case Variant::Kind::Blob: return Variant(Blob{Str()});
        }
        throw DbError(Reason(Fault::JetUnreadable).Detail("bad value from the Jet reader"));
    }
    bool AtEnd() const { return p_ == end_; }

private:
    const char* Take(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n)
            throw DbError(Reason(Fault::JetUnreadable).Detail("short message from the Jet reader"));
        const char* q = p_;
        p_ += n;
        return q;
    }
    const char* p_;
    const char* end_;
};

// The child's end of the pipe: messages are gathered and written in blocks.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    void Send(char type, const std::string& payload) {
        Encoder head;
        head.U32(static_cast<std::uint32_t>(payload.size() + 1));
        out_ += head.buf;
        out_ += type;
        out_ += payload;
        if (out_.size() >= 1 << 16) Flush();
    }
    void Flush() {
        const char* p = out_.data();
        std::size_t left = out_.size();
        while (left) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);   // the parent has gone
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        out_.clear();
    }

private:
    int fd_;
    std::string out_;
};

std::string EncodeSchema(const JetSchema& s) {
    Encoder e;
    e.U8(static_cast<unsigned>(s.version));
    e.U32(static_cast<std::uint32_t>(s.tables.size()));
    for (const auto& t : s.tables) {
        e.Str(t.name);
        e.U32(static_cast<std::uint32_t>(t.columns.size()));
        for (const auto& c : t.columns) {
            e.Str(c.name);
            e.U32(static_cast<std::uint32_t>(c.mdbType));
            e.U8(static_cast<unsigned>(c.type));
            e.U32(static_cast<std::uint32_t>(c.size));
        }
        e.U32(static_cast<std::uint32_t>(t.keyColumns.size()));
        for (const auto& k : t.keyColumns) e.Str(k);
    }
    e.U32(static_cast<std::uint32_t>(s.indexes.size()));
    for (const auto& i : s.indexes) {
        e.Str(i.name);
        e.Str(i.table);
    }
    return e.buf;
}

JetSchema DecodeSchema(const std::string& bytes) {
    Decoder d(bytes.data(), bytes.size());
    JetSchema s;
    s.version = static_cast<int>(d.U8());
    for (std::uint32_t n = d.U32(); n; --n) {
        JetTable t;
        t.name = d.Str();
        for (std::uint32_t c = d.U32(); c; --c) {
            JetColumn col;
            col.name = d.Str();
            col.mdbType = static_cast<int>(d.U32());
            col.type = static_cast<FieldType>(d.U8());
            col.size = static_cast<int>(d.U32());
            t.columns.push_back(col);
        }
        for (std::uint32_t k = d.U32(); k; --k) t.keyColumns.push_back(d.Str());
        s.tables.push_back(std::move(t));
    }
    for (std::uint32_t n = d.U32(); n; --n) {
        IndexInfo index;
        index.name = d.Str();
        index.table = d.Str();
        s.indexes.push_back(std::move(index));
    }
    return s;
}

// A damaged file can make libmdb allocate without end; the child stops at
// a limit instead of taking the machine's memory.
void LimitMemory() {
    long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const long long limit = pages * ::sysconf(_SC_PAGESIZE) + kChildMemoryLimit;
    rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_AS, &r);
}

long long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Runs `work` in a child and hands each message to `receive`. Returns when
// the child said it is done; raises DbError for everything else, naming the
// file at `path` and the table read (if any).
void RunChild(const std::string& path, const std::string& table, const std::function<void(Channel&)>& work,
              const std::function<void(char, const char*, std::size_t)>& receive) {
    const auto failed = [&](const std::string& detail) {
        return DbError(Reason(Fault::JetUnreadable).Database(path).Table(table).Detail(detail));
    };
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw failed(std::string("cannot create a pipe: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw failed(std::string("cannot start the reader: ") + std::strerror(err));
    }
    if (pid == 0) {
        ::close(fds[0]);
        // libmdb talks on stdout and stderr about damaged pages; the parent
        // reports the failure itself.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::signal(SIGPIPE, SIG_DFL);
        LimitMemory();
        Channel channel(fds[1]);
        try {
            work(channel);
            channel.Send(kDone, {});
        } catch (const DbError& e) {
            channel.Send(kError, e.Why().Encoded());
        } catch (const std::exception& e) {
            channel.Send(kError, Reason::Outside(e.what()).Encoded());
        } catch (...) {
            channel.Send(kError, Reason::Outside("unknown failure").Encoded());
        }
        channel.Flush();
        _exit(0);
    }
    ::close(fds[1]);

    // Stops and reaps the child on every way out of this function.
    struct Child {
        pid_t pid;
        int fd;
        bool reaped = false;
        int status = 0;
        void Reap(bool kill) {
            if (reaped) return;
            if (kill) ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            reaped = true;
        }
        ~Child() {
            ::close(fd);
            Reap(true);
        }
    } child{pid, fds[0]};

    std::string pending;
    std::string error;
    bool done = false;
    bool hung = false;
    char block[1 << 16];
    long long deadline = NowMs() + ReaderIdleSeconds() * 1000LL;
    for (;;) {
        pollfd p{child.fd, POLLIN, 0};
        const long long wait = deadline - NowMs();
        if (wait <= 0) {
            hung = true;
            break;
        }
        const int ready = ::poll(&p, 1, static_cast<int>(wait));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;   // checked against the deadline above
        const ssize_t n = ::read(child.fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        deadline = NowMs() + ReaderIdleSeconds() * 1000LL;
        pending.append(block, static_cast<std::size_t>(n));
        std::size_t at = 0;
        while (pending.size() - at >= 5) {
            Decoder head(pending.data() + at, 4);
            const std::uint32_t len = head.U32();
            if (len == 0) throw failed("garbled answer from the reader");
            if (pending.size() - at - 4 < len) break;
            const char type = pending[at + 4];
            const char* body = pending.data() + at + 5;
            const std::size_t size = len - 1;
            at += 4 + len;
            if (type == kDone) {
                done = true;
            } else if (type == kError) {
                error.assign(body, size);
            } else {
                receive(type, body, size);
            }
        }
        pending.erase(0, at);
    }
    child.Reap(hung);
    if (hung) throw failed("the reader stopped answering (damaged file?)");
    if (!error.empty()) throw DbError(Reason::Decoded(error));
    if (WIFSIGNALED(child.status))
        throw failed("the file is damaged (the reader stopped on signal " + std::to_string(WTERMSIG(child.status)) +
                     ")");
    if (!done || !pending.empty()) throw failed("the reader ended early (damaged file?)");
}

}  // namespace

int ReaderIdleSeconds() {
    const char* set = std::getenv("V2M_JET_READER_TIMEOUT");
    const int seconds = set ? std::atoi(set) : 0;
    return seconds > 0 ? seconds : 30;
}

void RunIsolated(const std::string& path, const std::function<void()>& work) {
    RunChild(
        path, {}, [&](Channel&) { work(); }, [](char, const char*, std::size_t) {});
}

JetSchema ReadSchemaIsolated(const std::string& path, const std::string& password) {
    std::string bytes;
    RunChild(
        path, {},
        [&](Channel& channel) {
            JetFile file(path);
            file.CheckPassword(password);
            channel.Send(kSchema, EncodeSchema(file.ReadSchema()));
        },
        [&](char type, const char* body, std::size_t size) {
            if (type == kSchema) bytes.assign(body, size);
        });
    if (bytes.empty()) throw DbError(Reason(Fault::JetUnreadable).Database(path).Detail("no table list"));
    return DecodeSchema(bytes);
}

void ReadRowsIsolated(const std::string& path, const std::string& table,
                      const std::function<void(std::vector<Variant>&)>& sink) {
    std::vector<Variant> row;
    RunChild(
        path, table,
        [&](Channel& channel) {
            JetFile file(path);
            Encoder e;
            file.ReadRows(table, [&](std::vector<Variant>& values) {
                e.buf.clear();
                e.U32(static_cast<std::uint32_t>(values.size()));
                for (const auto& v : values) e.Value(v);
                channel.Send(kRow, e.buf);
            });
        },
        [&](char type, const char* body, std::size_t size) {
            if (type != kRow) return;
            Decoder d(body, size);
            const std::uint32_t n = d.U32();
            if (n > 4096)
                throw DbError(Reason(Fault::JetUnreadable).Database(path).Table(table).Detail("garbled row from the reader"));
            row.resize(n);
            for (auto& v : row) v = d.Value();
            sink(row);
        });
}

}  // namespace db::jet
