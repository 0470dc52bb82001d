// Definition files for particle tests: the same text read plain or compiled
// by the project's own compiler, and a disc folder to load files from.
#pragma once

#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "host/host.h"
#include "lib/ParticleCompiler.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "particles/LoadParticle.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// One definition text, readable in either form.
struct DefinitionText
{
    // The kind its header names by either name; a file without one is
    // compiled as a particle's.
    static ParticleFileKind KindOfHeader(const std::string& text)
    {
        const size_t star = text.find('*');
        auto         is   = [&](const char* header)
        { return star != std::string::npos && text.compare(star, std::string(header).size(), header) == 0; };
        if (is("*EMITDEF") || is("*ed "))
            return ParticleFileKind::EMITTER;
        if (is("*EFFECT") || is("*fx "))
            return ParticleFileKind::EFFECT;
        return ParticleFileKind::PARTICLE;
    }
    explicit DefinitionText(const std::string& text, bool compiled) : m_Text(text), m_Compiled(compiled)
    {
        if (compiled)
        {
            std::string error;
            EXPECT_TRUE(PARTICLE_Compile(text, KindOfHeader(text), m_Bytes, error)) << error;
            auto parser = std::make_unique<CCompiledTextFileParser>();
            parser->OpenStream(m_Bytes.data() + 4, (int)m_Bytes.size() - 4, "test");
            m_Parser = std::move(parser);
        }
        else
        {
            auto parser = std::make_unique<CPlainTextFileParser>("test");
            parser->Load(m_Text.c_str(), (int)m_Text.size());
            m_Parser = std::move(parser);
        }
    }
    CTextFileParser& Parser() { return *m_Parser; }

    std::string                      m_Text;
    bool                             m_Compiled;
    std::vector<unsigned char>       m_Bytes;
    std::unique_ptr<CTextFileParser> m_Parser;
};

// Files written under a fresh host root; names are read from there.
class ParticleDisc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        x_MemoryInit();
        x_KillSTDIO();
    }
    void TearDown() override
    {
        x_KillSTDIO();
        x_MemoryKill();
        HOST_ResetConfig();
    }
    void Write(const std::string& name, const std::string& text, bool compiled = false)
    {
        std::filesystem::create_directories(std::filesystem::path(m_Dir / name).parent_path());
        std::vector<unsigned char> bytes(text.begin(), text.end());
        if (compiled)
        {
            std::string      error;
            ParticleFileKind kind = ParticleFileKind::PARTICLE;
            PARTICLE_KindOf(name, kind);
            ASSERT_TRUE(PARTICLE_Compile(text, kind, bytes, error)) << error;
        }
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / name, bytes.data(), bytes.size()));
    }
    void Remove(const std::string& name) { std::filesystem::remove(m_Dir / name); }

    TempDir m_Dir;
};
