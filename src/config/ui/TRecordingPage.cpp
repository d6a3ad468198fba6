#include "config/ui/TSettingsPages.h"

#include "capture/ui/TParamPanel.h"
#include "config/ui/TSettingsDialog.h"

#include <QVBoxLayout>

#include <algorithm>

TRecordingPage::TRecordingPage(TSettingsDialog& dialog, Tfrm_SvVX& recording)
    : TSettingsPage(dialog, TOptPage::Recording)
{
    auto* layout = new QVBoxLayout(this);
    panel_ = new TParamPanel(recording, this);
    panel_->Title = [this](int ch) { return core().ChannelTitle(ch); };
    panel_->SetTitle = [this](int ch, const QString& title) { core().SetChannelTitle(ch, title); };
    panel_->OnRefused = [this](const QString& problem) { dialog_.Refused(problem); };
    panel_->Editor().CheckFreeSpace = [this] { core().CheckFreeSpace(); };
    layout->addWidget(panel_);
}

void TRecordingPage::Update()
{
    panel_->Editor().SetChannel(std::clamp(panel_->Editor().Channel(), 1, std::max(1, RunFolders()->channels)));
    panel_->ShowChannel();
}
