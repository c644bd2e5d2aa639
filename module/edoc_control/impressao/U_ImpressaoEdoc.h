#pragma once
// The managers' printing of auxiliary documents: the requests the document server takes for
// printing and for PDF files, and the conference reports of the documents it cannot render,
// free of either manager's form.
#include <QString>

#include <functional>
#include <memory>

class TQuery;
class TppReport;
class TComponent;
class TForm;
namespace rpt {
struct Element;
class Report;
}

namespace edocimp {

// A query on "Data_Base" with its text, owned by the caller.
TQuery* NovaConsulta(const QString& sql);

// The path after ServerURL of a server-side print (printer already URL-encoded by the caller
// or empty for the server's default). tipo: "nfe", "mdfe", "cte"; the NFS-e has its own.
QString CaminhoImpressao(const QString& tipo, const QString& chave, const QString& impressora);
QString CaminhoImpressaoNFSe(const QString& cidade, const QString& numero, const QString& serie, const QString& chave,
                             const QString& impressora);
// The path of a PDF request; the answer is the address of the file.
QString CaminhoPdf(const QString& tipo, const QString& chave);
QString CaminhoPdfNFSe(const QString& cidade, const QString& numero, const QString& serie, const QString& chave);
// "Danfe", "Dactes" or "MDFe" + ddmmyyyyhhmmss + ".pdf".
QString NomeArquivoJuncao(const QString& prefixo);

// Printable by the server: authorised, or issued in a contingency mode. Cancelled and closed
// documents of the kinds that allow it are passed in `outras`.
bool Imprimivel(const QString& situacao, int formaEmissao, const QString& outras = QString());

// The report on the printer (empty: the application's), without the print dialog.
void ImprimirSemDialogo(TppReport& relatorio, const QString& impressora = QString());

// The report on the screen in the report preview, or on the printer without the dialog.
void ImprimirOuVisualizar(TForm* dono, TppReport& relatorio, bool visualizar);


// A stored layout of the resources (":/layouts/<nome>.json") loaded into the report.
void CarregarLayout(TppReport& relatorio, const QString& nome);

// The print panel's "Imprime" of a company that prints its invoices on pre-printed paper.
// The selection: not empty, at most 50, all in typing (messages shown; false refuses).
bool verificaSelecaoImpressao(TQuery& selecao);
// State A: printed.
void setarSituacaoNotaImpressa(double id_nota_fiscal);
// After the first number is confirmed, each invoice through its category's stored layout
// (sources "RBpp_NotaFiscal" and "RBpp_ItemNota"); a category without layout stops there, the
// invoices printed before staying A. `reselecionar` marks the selection again at the end. The
// user's preferred printer, when set, prints the forms; else the layout's printer when it is
// installed; else the application's (empty name). `formulario` sets the paper form on the
// user's printer (empty: the current one) before the number is asked, and on a layout's printer
// before its first job; the job takes its sheet from the form selected on its printer.
void imprimirNotasFormulario(TComponent* dono, TQuery& selecao, const std::function<void()>& reselecionar,
                             const QString& impressora, const std::function<void(const QString&)>& formulario);

// The conference DACTE step of a manager's CT-e preview: `DacteConferencia` over the CT-e of
// key 5, then `ppRCT` over the manual ones of key 25; the page label reads "1/" + the headers
// printed since the preview began. `habilitar` turns the manager's buttons off while a preview
// is open.
std::function<void()> NovaDacteConferencia(TComponent* dono, std::function<void(bool)> habilitar);

// The company's logo into the report's image `nome` at its first print only (its tag marks it);
// true when it was loaded now. A logo that cannot be read leaves the image empty.
bool CarregarLogotipo(rpt::Report& r, const char* nome);

// The pallet voucher of an NF-e not cancelled (`ValePallet`, four copies: two for the customer,
// two for the carrier), its logo loaded at its first print; both managers keep one.
struct ValePallet {
  ValePallet();
  ~ValePallet();
  ValePallet(const ValePallet&) = delete;
  ValePallet& operator=(const ValePallet&) = delete;
  // The vouchers of the NF-e into Q_ValePallet; false without any.
  bool Abrir(double id_nota_fiscal);
  // Previewed on the screen when the NF-e has vouchers.
  bool Visualizar(TComponent* dono, double id_nota_fiscal);
  std::unique_ptr<TQuery> Q_ValePallet;
  std::unique_ptr<TppReport> relatorio;
  int logosCarregados = 0;

private:
  struct Fonte;
  std::unique_ptr<Fonte> fonte_;
};

// The NF-e conference reports both managers show for the documents of key 5 that have no
// authorised XML: `Relatorio` and `RelatorioNFSe` over `Q_DanfeConferencia`, each invoice's
// items and duplicates read again for its band. Made at a manager's first print and kept with it.
struct ConferenciaNFe {
  ConferenciaNFe();
  ~ConferenciaNFe();
  ConferenciaNFe(const ConferenciaNFe&) = delete;
  ConferenciaNFe& operator=(const ConferenciaNFe&) = delete;
  std::unique_ptr<TQuery> Q_DanfeConferencia, Q_DanfeConferenciaItem, Q_DanfeConferenciaFatura;
  std::unique_ptr<TppReport> relatorio_, relatorioNFSe_;
  TppReport& Relatorio;
  TppReport& RelatorioNFSe;
  // The title: "Documento", "para", "Conferência", or "Documento", a blank and "Cancelado".
  static void Titulo(TppReport& r, bool cancelado);

private:
  struct Fontes;
  std::unique_ptr<Fontes> fontes_;
};

}  // namespace edocimp
