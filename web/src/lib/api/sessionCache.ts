import { onSessionReset } from "./client";

/** One cache slot keyed by text. A stored null is a value, distinct from an absent key. */
export class CacheSlot<V> {
  private readonly values = new Map<string, V>();

  has(key: string): boolean {
    return this.values.has(key);
  }

  get(key: string): V | undefined {
    return this.values.get(key);
  }

  set(key: string, value: V): void {
    this.values.set(key, value);
  }

  clear(): void {
    this.values.clear();
  }
}

/** A slot that holds one value. */
export class SingleSlot<V> {
  private present = false;
  private value: V | undefined;

  get(): V | undefined {
    return this.present ? this.value : undefined;
  }

  has(): boolean {
    return this.present;
  }

  set(value: V): void {
    this.value = value;
    this.present = true;
  }

  clear(): void {
    this.value = undefined;
    this.present = false;
  }
}

/** Joins the parts of a composite key. */
export function cacheKey(...parts: (string | number)[]): string {
  return parts.map(String).join("\n");
}

// The session cache: slots that let a screen show its last answer at once. Each screen group
// declares its own slots with the records it stores, exactly as it validated them; every slot is
// emptied by resetSession (after sign-in, organization switch and sign-out).
const sessionSlots: { clear(): void }[] = [];

/** A keyed slot of the session cache. */
export function sessionSlot<V>(): CacheSlot<V> {
  const slot = new CacheSlot<V>();
  sessionSlots.push(slot);
  return slot;
}

/** A slot of the session cache that holds one value. */
export function sessionValue<V>(): SingleSlot<V> {
  const slot = new SingleSlot<V>();
  sessionSlots.push(slot);
  return slot;
}

export function clearSessionCache(): void {
  for (const slot of sessionSlots) slot.clear();
}

onSessionReset(clearSessionCache);
