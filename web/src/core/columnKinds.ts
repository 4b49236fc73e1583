// The value kinds of the native column tables (text, a float, a 32-bit integer, a flag), each
// also as it is written for a column that may be empty: null.
import * as z from "zod/mini";

export const text = z.string();
export const optText = z.nullable(z.string());
export const optNumber = z.nullable(z.number());
export const integer = z.int();
export const optInteger = z.nullable(z.int());
export const flag = z.boolean();
export const optFlag = z.nullable(z.boolean());
