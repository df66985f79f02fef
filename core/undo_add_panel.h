// UndoAddPanel: sells 5 undos for 300 coins or a rewarded advert ("getUndo"). No data record.
#pragma once

#include "core/tube_add_panel.h"

namespace prismora {

class UndoAddPanel : public PropAddPanel {
 public:
  static constexpr const char* kType = "UndoAddPanel";
  static constexpr int kAmount = 5;

 protected:
  const char* Tag() const override;
  Goods Prize() const override;
  void AfterCoinPurchase() override;
};

}  // namespace prismora
