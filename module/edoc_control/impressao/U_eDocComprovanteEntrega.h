#pragma once
// The delivery receipt `ppComprovante` both e-document managers print for the NF-e of key 1:
// one page per NF-e and 13 of its item lines, the copy label, the dotted filler and hidden
// totals until the NF-e's last page, the totals, titles and receipt text on it, and the
// slaughter lots of the orders on a page of their own where the company prints them.
#include <QString>

#include <initializer_list>
#include <memory>

class TComponent;
class TQuery;
class TppReport;

namespace rpt {
struct Document;
struct Element;
class Band;
struct FontSpec;
}  // namespace rpt

namespace edocimp {

class ComprovanteEntrega {
public:
  ComprovanteEntrega();
  ~ComprovanteEntrega();
  ComprovanteEntrega(const ComprovanteEntrega&) = delete;
  ComprovanteEntrega& operator=(const ComprovanteEntrega&) = delete;

  // Opens the pages of the NF-e of key 1 with `linhas` item lines each, puts their orders
  // under key 13 and reads their slaughter lots; false when no NF-e has an exit invoice.
  bool abrir(int linhas);
  // abrir, then the report on the screen (a preview owned by `dono`) or the printer.
  void imprimeComprovante(TComponent* dono, int linhas, bool visualizar);
  // abrir and the pages laid out; empty when there is nothing to print.
  rpt::Document montar(int linhas);

  TppReport& relatorio();
  TQuery& Q_ComprovanteQuebra();
  TQuery& Q_Comprovante();
  TQuery& Q_ComprovanteTitulos();
  TQuery& Q_ComprovanteTotal();
  TQuery& Q_ComprovanteRastreabilidade();

private:
  struct Dados;
  std::unique_ptr<Dados> d_;
};

// The report in a preview owned by `dono`, or on the printer without the print dialog.
void ImprimirOuVisualizar(TComponent* dono, TppReport& relatorio, bool visualizar);

// GERA_DOC_SEM_VALIDADE_FISCAL of the order category of the NF-e's exit invoice (0 without).
int documentoSemValidadeFiscal(double id_nota_fiscal);

// The company's logo into the image, once (its tag marks it loaded); a disabled image is
// skipped and a failure leaves it empty.
void CarregarLogotipo(rpt::Element* imagem);

// The display format `mascara` on the named fields of an open query.
void FormatoCampos(TQuery& q, std::initializer_list<const char*> campos, const char* mascara);

// The receipts' band helpers: Arial texts of the given size.
rpt::FontSpec FonteRelatorio(double tamanho, bool negrito = false);
rpt::Element& RotuloRelatorio(rpt::Band& b, const char* nome, const QString& texto, double x, double y, double w,
                              double tamanho = 8, bool negrito = false);
rpt::Element& CampoRelatorio(rpt::Band& b, const char* nome, const char* campo, double x, double y, double w,
                             double tamanho = 8, bool negrito = false);

}  // namespace edocimp
