// Time to lay out and paint the 1000 x 640 gallery window off-screen, with its lists filled.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIList.h"

namespace {

// Builds the gallery window and fills its macro list; ok stays false if the layout file does not
// build.
struct Gallery {
    CPaintManagerUI pm;
    std::unique_ptr<CUIHostOffscreen> host;
    bool ok = false;

    Gallery() {
        // Set before the builder runs, so the file name passed to Create below is resolved against
        // the gallery folder.
        CPaintManagerUI::SetResourcePath(DUI_GALLERY_DIR);
        pm.Init(nullptr, L"bench");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(L"gallery.xml", nullptr, nullptr, &pm);
        // Leaves ok false and host null; both benchmarks check ok before they use host.
        if (root == nullptr) return;
        pm.AttachDialog(root);
        host = std::make_unique<CUIHostOffscreen>(pm, 1000, 640);
        // The 50 rows are added only when a control named list_macros exists.
        if (CControlUI* c = pm.FindControl(L"list_macros")) {
            auto* list = static_cast<CListUI*>(c->GetInterface(DUI_CTR_LIST));
            for (int i = 0; i < 50; ++i) {
                auto* row = new CListTextElementUI;
                row->SetFixedHeight(30);
                list->Add(row);
                row->SetText(0, (L"macro_" + std::to_wstring(i)).c_str());
                row->SetText(1, L"Ctrl+Shift+A");
            }
        }
        ok = true;
    }
};

void BM_GalleryLayoutAndPaint(benchmark::State& state) {
    Gallery g;
    if (!g.ok) {
        state.SkipWithError("gallery.xml did not build");
        return;
    }
    for (auto _ : state) {
        // Marking the root and the manager as needing an update forces a full relayout each time,
        // so the figure covers layout plus paint.
        g.pm.GetRoot()->NeedUpdate();
        g.pm.NeedUpdate();
        g.host->Render();
    }
}
BENCHMARK(BM_GalleryLayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_GalleryPaintOnly(benchmark::State& state) {
    Gallery g;
    if (!g.ok) {
        state.SkipWithError("gallery.xml did not build");
        return;
    }
    // This untimed first render does the initial layout, so the loop measures painting alone.
    g.host->Render();
    for (auto _ : state) g.host->Render();
}
BENCHMARK(BM_GalleryPaintOnly)->Unit(benchmark::kMillisecond);

}  // namespace
