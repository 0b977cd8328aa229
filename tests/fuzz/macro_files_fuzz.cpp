// "macro.config" and ".mac" files as the macro editor reads them, and the same bytes offered
// for import. First input byte: 0 the bytes are "macro.config", else a macro's ".mac" file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "panels/MacroControl.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIlib.h"

namespace {

// Reads the whole file as raw bytes; if the file cannot be opened, the stream fails and the result
// is an empty string.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The paint manager is built once per process, on the first call, and is never freed. Panel
    // controls are registered before any editor is created from its layout.
    static CPaintManagerUI* pm = [] {
        fuzz::scratch();
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(testpaths::WideSource(L"res/skin/"));
        auto* m = new CPaintManagerUI();
        m->Init(nullptr, L"fuzz_macro");
        return m;
    }();
    fuzz::Input in(data, size);
    // The first byte only picks the mode. In both modes the rest of the input becomes the file
    // body.
    const bool asConfig = in.u8() == 0;
    const std::string bytes(in.rest());
    const std::filesystem::path folder = fuzz::scratch() / "data" / "macros";
    // Clearing the folder on every run keeps macros from earlier inputs out of the list, so the
    // row count reflects this input alone.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (asConfig) {
        std::ofstream(folder / "macro.config", std::ios::binary) << bytes;
    } else {
        // In ".mac" mode, a one-entry config names guid "g0", so the list gets a row pointing at
        // the fuzzed file.
        std::ofstream(folder / "macro.config", std::ios::binary) << R"({"MacroInfo":[{"MacroName":"m","Guid":"g0"}]})";
        std::ofstream(folder / "g0.mac", std::ios::binary) << bytes;
    }
    // The same bytes are also written outside the macro folder, as the file offered for import.
    const std::filesystem::path input = fuzz::scratch() / "tmp" / "import.mac";
    std::ofstream(input, std::ios::binary | std::ios::trunc) << bytes;

    CControlUI* root = CreatePanelControl(L"MacroSetControlUI", pm);
    fuzz::expect(root != nullptr, "the editor builds from its layout");
    auto* macro = static_cast<CMacroControlUI*>(root);
    macro->SetMacroFolder(CDuiString((folder.wstring() + L"/").c_str()));
    macro->LoadMacroList();
    auto* names = static_cast<CListExUI*>(macro->FindSubControl(L"macro_name_list"));
    fuzz::expect(names->GetCount() <= 4000, "rows come from entries");
    // Loading, saving and moving run only when at least one row exists, and always on the first
    // row.
    if (names->GetCount() > 0) {
        names->SelectItem(0, false, false);
        macro->LoadSelectedMacro();
        macro->SaveCurrentMacro();
        macro->MoveActionDown();
    }
    const int before = names->GetCount();
    // An empty result means the import was refused. Otherwise the new row is last, and its user
    // data is the guid naming the copied file.
    const CDuiString added = macro->ImportMacro(CDuiString(input.wstring().c_str()));
    if (!added.IsEmpty()) {
        fuzz::expect(names->GetCount() == before + 1, "an import adds one macro");
        const CDuiString guid = names->GetItemAt(names->GetCount() - 1)->GetUserData();
        fuzz::expect(Slurp(folder / (std::wstring(guid.GetData()) + L".mac")) == bytes, "an import is copied whole");
    } else {
        fuzz::expect(names->GetCount() == before, "a refused import adds nothing");
    }
    // The root is deleted on each run, while the paint manager lives on.
    delete root;
    return 0;
}
