#pragma once
// The column maps of the slip-registration client: which dataset column feeds which member of
// the service's JSON, and by which type rule.
#include <QString>
#include <memory>
#include <vector>

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
  static std::unique_ptr<TDeDadosParaJSON> Create(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                                                 TJSONTipoCampo ATipoDoCampoJSon);
  QString NomeColunaDataSet;  // empty: no column feeds the member
  QString NomeColunaAPI;
  TJSONTipoCampo TipoDoCampoJSON = TJSONTipoCampo::tpString;
};

// Entries in the order they were added, found by column name ignoring case.
class TMapaColunas {
public:
  void Add(const QString& coluna, const QString& api, TJSONTipoCampo tipo);
  const std::vector<std::unique_ptr<TDeDadosParaJSON>>& Entradas() const { return entradas_; }
  int Count() const { return int(entradas_.size()); }
  const TDeDadosParaJSON* Procura(const QString& coluna) const;

private:
  std::vector<std::unique_ptr<TDeDadosParaJSON>> entradas_;
};

// Built on first use and kept for the module's life.
const TMapaColunas& MapaBoleto();
const TMapaColunas& MapaImpressao();
