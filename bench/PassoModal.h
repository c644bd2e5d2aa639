#pragma once
// The benchmarks' modal step: runs what the benchmark asks of the form, then closes it with OK.

#include <functional>

#include "platform/ui/Forms.h"

namespace benchedoc {

struct Passo : IModalRunner {
  std::function<void(TForm&)> passo;
  bool NextStep(TForm& form, TModalResult& result) override {
    if (passo) passo(form);
    result = mrOk;
    return true;
  }
};

}  // namespace benchedoc
