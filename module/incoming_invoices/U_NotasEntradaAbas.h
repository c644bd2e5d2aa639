#pragma once
// What the header's tab editors and the item editors share: the invoice row of the browse, the
// line kinds' pages and datasets, on top of the framework's control helpers.
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

#include "module/framework/U_Controles.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

class TDBGrid;

namespace abas {

// A column of the invoice being worked on (the browse's row).
inline TField* Nota(const char* nome) {
  return F_NotasEntrada && F_NotasEntrada->Q_Nota_Entrada ? F_NotasEntrada->Q_Nota_Entrada->FindField(QString::fromLatin1(nome))
                                                           : nullptr;
}
inline Variant ValorNota(const char* nome) {
  const TField* f = Nota(nome);
  return f ? f->Value() : Null();
}

// The account of a commitment (the account whose number is the commitment's code) in the
// company or its head office: whether it has a cost centre, how many cost objects it lists
// and, when just one, that one with its description.
inline QString ContaContabilSql(const QString& marca) {
  return QStringLiteral("SELECT ") + marca +
         QStringLiteral(
             " X.CONTA CODIGO_EMPENHO, X.POSSUI_CENTRO_CUSTO, X.POSSUI_OBJETO_CUSTO,\n"
             "       X.CODIGO_OBJETO_CUSTO, X.CODIGO_CONTA_CONTABIL, X.CONTA, O.DESCRICAO\n"
             "  FROM (SELECT CC.CODIGO_CONTA_CONTABIL, CC.CONTA, NVL(CC.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,\n"
             "               (SELECT COUNT(*) FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
             "                 WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,\n"
             "               (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(CO.CODIGO_OBJETO_CUSTO) END\n"
             "                  FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
             "                 WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) CODIGO_OBJETO_CUSTO\n"
             "          FROM TAVRO_FIS.CONTA_CONTABIL CC, TAVRO_GER.EMPENHO E\n"
             "         WHERE E.CODIGO_EMPENHO = :codigo_empenho AND CC.CONTA = E.CODIGO_EMPENHO\n"
             "           AND ") +
         kEmpresaOuMatriz +
         QStringLiteral(") X\n"
                        "  LEFT JOIN TAVRO_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = X.CODIGO_OBJETO_CUSTO");
}

// The text the search dialog's SQL gets for the invoice's company (digits only reach it).
inline QString Empresa() { return QString::number(Inteiro(ValorNota("CODIGO_EMPRESA"))); }

// What the line editors of the other kinds build their pages with: a labelled edit, a tax
// page, an edit a code switches on (window colour) or off (inactive border), and the search.
inline TDBEdit* LinhaEdita(TComponent* dono, TWinControl* pai, const char* nome, const QString& rotulo, int left, int top,
                           int width = 90, int rotuloLargura = 0) {
  Rotulo(dono, pai, rotulo, left, top, std::max(width + 30, rotuloLargura));
  return Cria<TDBEdit>(dono, pai, nome, left, top + 15, width, 21);
}

inline TTabSheet* LinhaPagina(TComponent* dono, TPageControl* pc, const char* nome, const QString& titulo) {
  auto* t = new TTabSheet(dono);
  t->SetName(QString::fromLatin1(nome));
  t->SetPageControl(pc);
  t->SetCaption(titulo);
  return t;
}

inline void LinhaTrava(TWinControl* c, bool livre) {
  c->SetEnabled(livre);
  c->SetColor(livre ? clWindow : clInactiveBorder);
}

// A kind's "Itens" tab: the read-only grid of its lines on `ds`, the total column coloured,
// over a bar with the button "Modifica", which is returned.
struct ColunaLinha {
  const char* campo;
  const char* titulo;
  int largura;
};
TSpeedButton* AbaDeLinhas(TComponent* dono, TTabSheet* aba, const char* botao, const char* nomeGrade, TDBGrid*& grade,
                          TDataSource* ds, const char* total, std::initializer_list<ColunaLinha> colunas);

// A kind's cached dataset of lines with its update object and data source; freed in the
// reverse order, the grid letting go first; opened on the invoice's key.
void CriaLinhas(const char* nome, const char* atualiza, const QString& sql, TQuery*& q, TUpdateSQL*& upd,
                TDataSource*& ds);
void LiberaLinhas(TDBGrid* grade, TDataSource*& ds, TUpdateSQL*& upd, TQuery*& q);
inline void AbreLinhas(TQuery* q, const Variant& nota) {
  q->Close();
  q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(nota);
  q->Open();
}

// The share of ICMS a line defers: 0 to 100, else the save stops with its error box.
inline void VerificaIcmsDiferido(TDataSet* linha) {
  const TField* diferido = linha->FindField(QStringLiteral("ICMS_DIFERIDO"));
  const double d = !diferido || diferido->IsNull() ? 0 : diferido->AsFloat();
  const char* texto = d > 100 ? "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"
                      : d < 0 ? "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"
                              : nullptr;
  if (!texto) return;
  Application->MessageBox(QString::fromUtf8(texto), QStringLiteral("Atenção"), MB_OK | MB_ICONERROR);
  Abort();
}

// A CFOP as its number: the register keeps codes as typed ("2.101" is 2101).
inline double CfopNumero(const QString& cfop) {
  QString digitos;
  for (QChar c : cfop)
    if (c.isDigit()) digitos += c;
  return digitos.toDouble();
}

// The state of the invoice's company: the invoice's row, or the line's where the server's view of
// the invoice lacks the column.
inline QString UfEmpresa(const TDataSet* linha) {
  const TField* nota = Nota("UF_EMPRESA");
  QString uf = nota ? nota->AsString().trimmed() : QString();
  if (uf.isEmpty() && linha)
    if (const TField* f = linha->FindField(QStringLiteral("UF_EMPRESA"))) uf = f->AsString().trimmed();
  return uf.toUpper();
}

// Display masks of a line dataset, set on the fields it has.
struct FormatoLinha {
  const char* mascara;
  std::initializer_list<const char*> campos;
};
template <std::size_t N>
void AplicaFormatos(TDataSet* d, const FormatoLinha (&formatos)[N]) {
  for (const FormatoLinha& f : formatos)
    for (const char* nome : f.campos)
      if (TField* campo = d->FindField(QString::fromLatin1(nome))) campo->SetDisplayFormat(QString::fromLatin1(f.mascara));
}

// Whether a changed field (by its upper-cased name) is one of `nomes`; a change without one is not.
template <std::size_t N>
bool Entre(const TField* campo, const char* const (&nomes)[N]) {
  if (!campo) return false;
  const QString nome = campo->FieldName().toUpper();
  for (const char* n : nomes)
    if (nome == QLatin1String(n)) return true;
  return false;
}

}  // namespace abas
