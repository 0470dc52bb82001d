// A fresh folder under the system's temporary folder, removed afterwards;
// for tests, benchmarks and fuzz targets. It never falls back to a shared
// folder, so removing it can't touch anything it did not make.
#pragma once

#include <filesystem>
#include <string>

class TempDir
{
public:
    TempDir()
    {
        char        tmpl[] = "/tmp/corvane-XXXXXX";
        const char* p      = mkdtemp(tmpl);
        // Without a folder of its own a test works in none: an empty path
        // makes its file operations fail rather than touch /tmp itself.
        m_Path = p ? p : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string        operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
