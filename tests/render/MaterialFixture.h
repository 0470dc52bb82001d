// Textures and materials over a fresh host folder: the resource layer, texture
// memory and a console material manager installed as the game's; helpers
// write stored images (read under their name followed by "x"), animated
// texture files and mesh material files.
#pragma once

#include "../data/ResourceFixture.h"
#include "base/x_printf.h"
#include "engine/gfx/display_list.h"
#include "lib/MaterialWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "support/ScopedGlobals.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern s32 s_Frame; // the page-flip count

// Collects what x_printf prints.
inline std::string& MaterialPrinted()
{
    static std::string s_Text;
    return s_Text;
}

class MaterialTest : public Resources
{
protected:
    void SetUp() override
    {
        Resources::SetUp();
        DList.Init(0x40000); // activations are DMA calls in the display list
        MaterialPrinted().clear();
        x_SetPrintCapture([](const char* text) { MaterialPrinted() += text; });
        m_Manager = std::make_unique<CPS2MaterialManager>();
        m_Installed.emplace(m_Manager.get());
        m_Flip.emplace(s_Frame, 0);
    }
    void TearDown() override
    {
        m_Flip.reset();
        m_Manager.reset();
        m_Installed.reset();
        x_SetPrintCapture(nullptr);
        DList.Kill();
        Resources::TearDown();
    }
    // A stored image the game reads as NAME.
    void Image(const std::string& name, int w = 8, int h = 4, color c = color(10, 20, 30, 255))
    {
        Put(name + "x", StoredImage(w, h, c));
    }
    void Atl(const std::string& name, const TOOLS_AnimatedTexture& atl)
    {
        std::vector<u8> bytes;
        TOOLS_WriteAnimatedTexture(atl, bytes);
        Put(name + "x", bytes);
    }
    // Writes a file under a console name ("a\\b" is the folder a).
    void Put(std::string name, const std::vector<u8>& bytes)
    {
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_Dir / name).parent_path(), ec);
        Write(name, bytes);
    }
    // A mesh material file from a material description, as FORM "MESH".
    std::vector<u8> MaterialFile(const std::string& text)
    {
        TOOLS_MaterialLibrary lib;
        std::string           error;
        EXPECT_TRUE(TOOLS_ParseMaterialLibrary(text, lib, error)) << error;
        std::vector<u8> bytes;
        TOOLS_WriteMaterialFile(lib, "MESH", bytes);
        return bytes;
    }
    void SetFlip(int flip)
    {
        m_Flip.reset();
        m_Flip.emplace(s_Frame, flip);
    }
    // Sets up the default material from the default image.
    void Defaults()
    {
        Image("data\\textures\\defaultmaterialmanagertexture.bmp", 4, 4, color(255, 0, 255, 255));
        m_Manager->SetupDefaultMaterial();
        ASSERT_GE(m_Manager->GetDefaultMaterial(), 0);
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (size_t at = MaterialPrinted().find(text); at != std::string::npos;
             at        = MaterialPrinted().find(text, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<CPS2MaterialManager> m_Manager;
    std::optional<ScopedMaterialManager> m_Installed;
    std::optional<ScopedGlobal<s32>>     m_Flip;
};
