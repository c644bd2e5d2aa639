#pragma once
// The NF-e's TX2 rows read from the database through the tag queries (SQL_TagsNFe.h), on
// the connection "Data_Base".
#include <functional>
#include <initializer_list>
#include <memory>

#include "module/edoc_control/tx2/U_TX2NFe.h"

namespace edoc::tx2 {

// What the form gives the builder: the environment caption, the user's e-document printer,
// the log, and the store of the text.
struct TContextoNFe {
  QString ambiente;        // caption of the environment ("Produção", "Homologação"...)
  // The gates' environment letter, P or H, of the header and items and of the payment
  // groups; empty: the caption's.
  QString letra, letraPagamento;
  // The payment group's environment as the form found it, named in its messages; empty: the
  // letter's name.
  QString ambientePagamento;
  QString impressoraEdoc;  // empty: no printer line
  std::function<void(const QString&, bool)> log;
  std::function<void(int, const QString&)> gravar;  // default: ARQUIVO_TX2 of the row
};

// The environment letter of a caption or a status text: "P" for "1" or "Produção", "H" for "2"
// or "Homologação"; empty for anything else.
QString letraDoAmbiente(const QString& texto);

class TFonteNFeBanco : public TFonteNFe {
 public:
  explicit TFonteNFeBanco(TContextoNFe contexto);
  ~TFonteNFeBanco() override;

  TDateTime hoje() override;
  TDateTime vigenciaPagamento(int idNota) override;
  QString ambiente() override;
  bool notaSaida(int idNota) override;
  TLinhas pagamentoCartao(int idNota, const QString& enviouB25c) override;
  TLinhas pagamentoOutro(int idNota, const QString& enviouB25c) override;
  TLinhas parteYB(int idNota, const QString& enviouB25c) override;
  void setarDigitacao(int idNota) override;
  void log(const QString& texto, bool erro) override;
  TLinhas cabecalho(int idNota) override;
  // The same parameters for another header query of the same shape (the tax-reform flag
  // as REFORMA).
  TLinhas cabecalho(int idNota, const char* nome, const QString& sql, int reforma);
  bool emitentePessoaFisica(int idNota) override;
  QString categoriaSemEstorno(int idNota) override;
  std::vector<TLinhas> referenciadas(int idNota) override;
  TLinhas fatura(int idNota) override;
  TLinhas duplicatas(int idNota) override;
  TLinhas exportacao(int idNota) override;
  TLinhas obsCont(int idNota) override;
  TLinhas autorizaXML(int idNota) override;
  TLinhas itens(int idNota) override;
  // Another item query of the same shape, with the tax-reform flag as REFORMA.
  TLinhas itens(int idNota, const char* nome, const QString& sql, int reforma);
  TLinhas di(int idItem) override;
  TLinhas adicoes(int idItem) override;
  TLinhas creditoPresumido(int idItem) override;
  TLinhas exportacaoItem(int idItem) override;
  TLinhas exportIndireta(int idItem) override;
  std::optional<QString> drawback(int idItem) override;
  TLinhas origemCombustivel(int idItem) override;
  TLinhas rastro(int idItem) override;
  std::pair<QString, QString> emails(int idNota) override;
  QString numero(int idNota) override;
  void gravarTX2(int idNota, const QString& texto) override;

  // The rows of a tag query, the query kept open-ready between documents, as on a form;
  // parameters the query does not name are ignored.
  TLinhas linhas(const char* nome, const QString& sql,
                 std::initializer_list<std::pair<const char*, class Variant>> params);

 private:
  struct Nota;
  struct Consultas;
  const Nota& nota(int idNota);
  TContextoNFe contexto_;
  std::unique_ptr<Nota> nota_;
  std::unique_ptr<Consultas> consultas_;
};

// The rows of a tag query opened once on "Data_Base" with the parameters it names.
TLinhas linhasConsulta(const QString& nome, const QString& sql,
                       std::initializer_list<std::pair<const char*, class Variant>> params);

// The date a technical note's version is in force for the company, the model and the
// environment letter (tavro_pdv.DataVigenciaNotaTecnica).
TDateTime obterVigenciaNotaTecnica(const QString& nota, const QString& modelo, const QString& ambiente, double versao,
                                   int empresa);
// The NF-e's document model code, "55" when it has none.
QString obterModeloNFe(int idNota);
// The order category's operation profile of the NF-e; empty without one.
QString obterPerfilCategoriaNFe(int idNota);
// The user's printer of the document server: the preference's printer when the user prints
// there (UTILIZA_IMPRESSAO_EDOC not 0) and, for the choice 1, it is not the company's first
// printer (the server's default); else empty.
QString obterImpressoraEdoc(int codigoEmpresa);
// The CSRT code of the technical responsible: a secret of the installation (the
// environment's TAVRO_CSRT_NFE), never stored in the database nor logged.
QString codigoCSRT();

}  // namespace edoc::tx2
