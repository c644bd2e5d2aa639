#pragma once
// The stub list `ppCanhotos` both e-document managers print: the selection's NF-e (key 13),
// one stub each with its access key as a Code 128 bar code, A4 with margins of 6.35 mm.
#include <memory>

class TComponent;
class TQuery;
class TppReport;

namespace rpt {
struct Document;
}

namespace edocimp {

class RelacaoCanhotos {
public:
  RelacaoCanhotos();
  ~RelacaoCanhotos();
  RelacaoCanhotos(const RelacaoCanhotos&) = delete;
  RelacaoCanhotos& operator=(const RelacaoCanhotos&) = delete;

  // Key 13 from the selection's ID_NOTA_FISCAL, then Q_Canhotos; false without a stub.
  bool abrir(TQuery& selecao);
  // abrir, then the list on the screen (a preview owned by `dono`) or the printer.
  void imprimirRelacaoCanhotos(TComponent* dono, TQuery& selecao, bool visualizar);
  // abrir and the pages laid out; empty without a stub.
  rpt::Document montar(TQuery& selecao);

  TppReport& relatorio();
  TQuery& Q_Canhotos();

private:
  struct Dados;
  std::unique_ptr<Dados> d_;
};

}  // namespace edocimp
