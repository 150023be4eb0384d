const BODYLESS_STATUSES: readonly number[] = [101, 204, 205, 304];

/**
 * What `apiFetch` answers: status, `ok`, the content type and a body that can be read once, as
 * bytes, text, JSON or a blob. Its own record rather than the platform's Response, whose
 * constructor refuses some statuses that the shell may carry.
 */
export class ApiResponse {
  readonly status: number;
  readonly ok: boolean;
  readonly headers: Headers;
  private body: Uint8Array | null;
  private used = false;

  constructor(status: number, contentType: string, body: Uint8Array) {
    this.status = status;
    this.ok = status >= 200 && status <= 299;
    this.headers = new Headers();
    if (contentType !== "") this.headers.set("content-type", contentType);
    this.body = BODYLESS_STATUSES.includes(status) ? null : body;
  }

  async bytes(): Promise<Uint8Array> {
    if (this.used) throw new TypeError("The body has already been read.");
    this.used = true;
    const body = this.body ?? new Uint8Array(0);
    this.body = null;
    return body;
  }

  async text(): Promise<string> {
    return new TextDecoder().decode(await this.bytes());
  }

  async json(): Promise<unknown> {
    return JSON.parse(await this.text()) as unknown;
  }

  async blob(): Promise<Blob> {
    const bytes = await this.bytes();
    return new Blob([bytes as BlobPart], { type: this.headers.get("content-type") ?? "" });
  }
}

/** The body as JSON; a body that is empty or not JSON counts as none (null). */
export function readJson(response: ApiResponse): Promise<unknown> {
  return response.json().catch(() => null);
}
