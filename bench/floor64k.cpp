// floor64k FOLDER [THREADS]: reads the first 64 KiB of every file of a folder
// with THREADS threads (default 2) and prints nothing. The I/O floor of a
// metadata scanner that reads a file's head: open, read, close per file.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: floor64k FOLDER [THREADS]\n", stderr);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    std::vector<std::string> files;
    DIR* dir = opendir(argv[1]);
    if (!dir) return 1;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') files.push_back(folder + e->d_name);
    closedir(dir);

    std::atomic<std::size_t> next{0};
    std::atomic<unsigned long long> total{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<char> buffer(64 * 1024);
            unsigned long long bytes = 0;
            for (std::size_t i; (i = next++) < files.size();) {
                const int fd = open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                const ssize_t n = read(fd, buffer.data(), buffer.size());
                if (n > 0) bytes += static_cast<unsigned long long>(n);
                close(fd);
            }
            total += bytes;
        });
    for (auto& t : pool) t.join();
    return total > 0 ? 0 : 1;
}
