#pragma once
// A form a test creates, freed as the program frees its forms.

#include <memory>

namespace tavrotest {

template <class T>
struct Liberar {
  void operator()(T* f) const { f->Free(); }
};
template <class T>
using FormPtr = std::unique_ptr<T, Liberar<T>>;

}  // namespace tavrotest
