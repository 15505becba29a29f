#pragma once

// The pieces of an inputs record made from a field list X(type, name)
// (GenomeInputs, CoefficientInputs, SampleInputs): a field, its copy from the
// record `from` into `in`, and its comparison with `o` as one `&&` term.
#define KELVATRO_INPUT_FIELD(type, name) type name {};
#define KELVATRO_TAKE_INPUT(type, name) in.name = from.name;
#define KELVATRO_SAME_INPUT(type, name) name == o.name &&
